/*
 * Holds the Kazakh sentences of the Google and Apple sign-in flows. Those that are the same on
 * both screens are plain constants; those that speak of signing in on one screen and registering
 * on the other sit in a struct with one shared instance per screen.
 */
#pragma once

#include <QString>

// The Apple flow's own sentences.
namespace AppleAuthTexts {
inline const QString alreadyRunning = QStringLiteral("Кіру орындалып жатыр");
inline const QString tokenMissing = QStringLiteral("Apple токені алынбады");
// The same sentence as appleFallback of the sign-in screen; a change of wording has to be made in
// both places to keep them alike.
inline const QString noUser = QStringLiteral("Apple арқылы кіру сәтсіз аяқталды. Қайтадан көріңіз.");
// The three timeouts name what was waited for: Apple's confirmation here, then the server, then
// the Apple service. Only the server one asks the user to check the internet connection.
inline const QString credentialTimedOut = QStringLiteral("Apple растауын күту уақыты аяқталды. Қайтадан көріңіз.");
inline const QString backendTimedOut
    = QStringLiteral("Серверге қосылу уақыты аяқталды. Интернетті тексеріп, қайтадан көріңіз.");
inline const QString availabilityTimedOut = QStringLiteral("Apple сервисіне қосылу уақыты аяқталды.");
inline const QString serviceUnavailable = QStringLiteral("Apple сервисі қолжетімсіз. Қайтадан көріңіз.");
inline const QString retry = QStringLiteral("Қайта көру");
} // namespace AppleAuthTexts

// The Google button's sentences that do not depend on the screen.
namespace GoogleAuthTexts {
inline const QString tokenMissing = QStringLiteral("Google токені алынбады");
inline const QString idTokenMissing
    = QStringLiteral("Google ID token алынбады. Backend үшін Google Web Client ID (server client id) баптау қажет.");
} // namespace GoogleAuthTexts

// What the Google and Apple buttons say on one screen.
struct SocialSignInScreenTexts {
    // Both instances below fill these fields by position. All are QString, so a swapped or
    // inserted field still compiles and shows the wrong sentence: keep the order the same in all
    // three places.
    QString googleDisabled;
    QString googleStopped;
    QString appleDisabled;
    QString appleUnavailable;
    QString appleFallback;
    QString appleCredentialFailed;
    // Ends with a space in both instances, so a message can be appended directly.
    QString appleLogPrefix;

    static const SocialSignInScreenTexts &signIn()
    {
        // Built at the first call and kept until the program ends, so callers may hold the
        // reference.
        static const SocialSignInScreenTexts texts {QStringLiteral("Google арқылы кіру уақытша өшірілген"),
            QStringLiteral("Google арқылы кіру тоқтатылды"), QStringLiteral("Apple арқылы кіру уақытша өшірілген"),
            QStringLiteral("Бұл құрылғыда Apple арқылы кіру қолжетімсіз"),
            QStringLiteral("Apple арқылы кіру сәтсіз аяқталды. Қайтадан көріңіз."),
            QStringLiteral("Apple арқылы кіру сәтсіз аяқталды"), QStringLiteral("[AppleAuth][Login] ")};
        return texts;
    }
    static const SocialSignInScreenTexts &registration()
    {
        static const SocialSignInScreenTexts texts {QStringLiteral("Google арқылы тіркелу уақытша өшірілген"),
            QStringLiteral("Google арқылы тіркелу тоқтатылды"),
            QStringLiteral("Apple арқылы тіркелу уақытша өшірілген"),
            QStringLiteral("Бұл құрылғыда Apple арқылы тіркелу қолжетімсіз"),
            QStringLiteral("Apple арқылы тіркелу сәтсіз аяқталды. Қайтадан көріңіз."),
            QStringLiteral("Apple арқылы тіркелу сәтсіз аяқталды"), QStringLiteral("[AppleAuth][Register] ")};
        return texts;
    }
};
