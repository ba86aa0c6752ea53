/*
 * Holds the sentences that account operations show or throw when they fail, grouped by the flow
 * that uses them. Fixed sentences are constants, while those that name an HTTP status are
 * functions that put the number in place of %1. In the WhatsApp flow these texts travel inside
 * UserError, and the ones with a status are used only when no message could be read from the
 * server's answer. The inline definitions let several source files include the header and share
 * one object per text.
 */
#pragma once

#include <QString>

namespace UserServiceTexts {
// QStringLiteral builds the string data at compile time, so these constants need no conversion at
// run time.
inline const QString noAccessToken = QStringLiteral("Кіру токені алынбады");
inline const QString unreadableUser = QStringLiteral("Пайдаланушы деректері танылмады");

// Account deletion.
inline const QString deletionNeedsSignIn = QStringLiteral("Аккаунтты жою үшін алдымен жүйеге кіріңіз");
inline const QString deletionServiceNotFound = QStringLiteral("Аккаунтты жою сервисі табылмады");
// For an answer that is a web page, kept apart from the text above for a service that was not
// found.
inline const QString deletionAnsweredHtml = QStringLiteral("Аккаунтты жою сервисі HTML бетімен жауап берді");
// The status ends up in brackets at the end: 500 gives a text closing with (500).
inline QString deletionFailed(int status)
{
    return QStringLiteral("Аккаунтты жою сәтсіз аяқталды (%1)").arg(status);
}

// Failed answers by status.
inline const QString badRequest = QStringLiteral("Сұраныс қате жіберілді");
inline const QString unauthorized = QStringLiteral("Кіру деректері қате немесе сессия аяқталды");
inline const QString forbidden = QStringLiteral("Бұл әрекетке рұқсат жоқ");
inline const QString notFound = QStringLiteral("Қызмет табылмады");
inline const QString conflict = QStringLiteral("Деректер қайшылығы анықталды");
inline const QString tooManyRequests = QStringLiteral("Сұраныс тым жиі жіберілді, кейінірек қайталап көріңіз");
inline const QString internalServerError = QStringLiteral("Сервер ішінде қате пайда болды");
// This text and the two after it have their status written into them, so each fits only that one
// code.
inline const QString badGateway = QStringLiteral("Сервер уақытша қолжетімсіз (502 Bad Gateway)");
inline const QString serviceUnavailable = QStringLiteral("Сервис уақытша қолжетімсіз (503)");
inline const QString gatewayTimeout = QStringLiteral("Серверден жауап кешікті (504 Gateway Timeout)");
// Opens with the same words as badGateway but takes any status, for codes without a sentence of
// their own.
inline QString serverUnavailable(int status)
{
    return QStringLiteral("Сервер уақытша қолжетімсіз (%1)").arg(status);
}
} // namespace UserServiceTexts

// Password sign-in and registration. The English sentences are the back end's own wording for these failures.
namespace SignInTexts {
inline const QString loginNotJson = QStringLiteral("Login API returned non-JSON format");
// Ends with a colon and a space, so a description of the format has to be appended.
inline const QString loginUserUnreadable = QStringLiteral("Unable to parse user data, format: ");
inline const QString invalidCredentials = QStringLiteral("Invalid username or password");
inline const QString loginEndpointNotFound = QStringLiteral("Login endpoint not found");
inline const QString connectionTimedOut = QStringLiteral("Connection timed out");
// The number keeps failures with different statuses apart: 418 gives a text ending in (418).
inline QString loginFailed(int status)
{
    return QStringLiteral("Кіру сәтсіз аяқталды (%1)").arg(status);
}
inline const QString registrationFieldsMissing = QStringLiteral("Тіркелу үшін логин мен құпиясөзді толтырыңыз");
inline const QString registrationConflict = QStringLiteral("Бұл логин немесе email бұрын тіркелген");
// WhatsAppSignIn throws this for a timeout in either of its two steps.
inline const QString serverTimedOut = QStringLiteral("Серверге қосылу уақыты аяқталды");
inline const QString registrationUnavailable = QStringLiteral("Тіркелу сервисі қазір қолжетімсіз");
inline QString registrationFailed(int status)
{
    return QStringLiteral("Тіркелу қатесі (%1)").arg(status);
}

// WhatsApp code sign-in.
inline const QString whatsAppNumberMissing = QStringLiteral("WhatsApp нөмірін енгізіңіз");
// Used when the answer to the code request does not decode to a JSON object.
inline const QString whatsAppChallengeUnreadable = QStringLiteral("WhatsApp растау коды жауабы танылмады");
// Second choice after the server's own message, when the code request is answered with neither 200
// nor 201.
inline QString whatsAppCodeRequestFailed(int status)
{
    return QStringLiteral("WhatsApp кодын жіберу сәтсіз (%1)").arg(status);
}
// The 6 in this sentence repeats kWhatsAppCodeLength in whatsapp_sign_in.cpp; change both
// together.
inline const QString whatsAppCodeMalformed = QStringLiteral("6 цифрлы растау кодын енгізіңіз");
inline const QString whatsAppVerifyNotJson = QStringLiteral("WhatsApp кіру API JSON емес жауап берді");
// For an answer marked as JSON whose body is broken or not an object; whatsAppVerifyNotJson covers
// the wrong content type.
inline const QString whatsAppVerifyUnreadable = QStringLiteral("WhatsApp кіру жауабы танылмады");
inline QString whatsAppVerifyFailed(int status)
{
    return QStringLiteral("WhatsApp растау сәтсіз (%1)").arg(status);
}

// What a failure with nothing to say reads, by where it is shown.
inline const QString signInFailedTryAgain = QStringLiteral("Қате шықты, қайтадан байқап көріңіз");
inline const QString registrationFailedTryAgain = QStringLiteral("Тіркелу кезінде қате шықты");
// Close to signInFailedTryAgain but worded differently and with a full stop, so comparing one with
// the other fails.
inline const QString appleFailedTryAgain = QStringLiteral("Қате шықты, қайтадан көріңіз.");
} // namespace SignInTexts

// Google and Apple sign-in at the back end.
namespace SocialSignInServiceTexts {
inline const QString googleTokenMissing = QStringLiteral("Google токені алынбады");
inline const QString googleReplyUnreadable = QStringLiteral("Google арқылы кіру жауабы танылмады");
inline const QString googleReplyNotJson = QStringLiteral("Google арқылы кіру API JSON емес жауап берді");
inline const QString googleNotConfigured = QStringLiteral("Google арқылы кіру сервисі бапталмаған");
// Like the other status texts, takes the number as it is, without checking that it stands for a
// failure.
inline QString googleFailed(int status)
{
    return QStringLiteral("Google арқылы кіру сәтсіз (%1)").arg(status);
}
inline const QString appleTokenMissing = QStringLiteral("Apple токені алынбады");
inline const QString appleReplyUnreadable = QStringLiteral("Apple арқылы кіру жауабы танылмады");
inline const QString appleReplyNotJson = QStringLiteral("Apple арқылы кіру API JSON емес жауап берді");
inline const QString appleNotConfigured = QStringLiteral("Apple арқылы кіру сервисі бапталмаған");
inline QString appleFailed(int status)
{
    return QStringLiteral("Apple арқылы кіру сәтсіз (%1)").arg(status);
}
} // namespace SocialSignInServiceTexts
