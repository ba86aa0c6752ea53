/*
 * Kazakh wording for the phone and code steps of WhatsApp sign-in, with two functions for texts
 * that carry a value. The panel picks between the existing-account and new-account variants by the
 * challenge's accountExists flag.
 */
#pragma once

#include <QString>

namespace WhatsAppAuthTexts {
inline const QString phoneLabel = QStringLiteral("WhatsApp нөмірі");
inline const QString phoneHint = QStringLiteral("707 123 45 67");
inline const QString phoneHelper = QStringLiteral("+7, 8 немесе бірден 707... деп жазыңыз — автоматты танылады");
// Expects a number already formatted for display and appends it after a colon, unchanged.
inline QString phoneRecognised(const QString &display)
{
    return QStringLiteral("Танылды") + QStringLiteral(": ") + display;
}
inline const QString sendCode = QStringLiteral("WhatsApp-қа код жіберу");
// Shown when the typed number cannot be normalized; the examples list the accepted ways of writing
// it.
inline const QString phoneInvalid = QStringLiteral(
    "WhatsApp нөмірін дұрыс енгізіңіз (мысалы: 707 123 45 67, 8 707 123 45 67 немесе +7 707 123 45 67).");
inline const QString codeSent = QStringLiteral("WhatsApp-қа 6 цифрлы растау коды жіберілді");
inline const QString changePhone = QStringLiteral("Өзгерту");
inline const QString accountFound
    = QStringLiteral("Аккаунт табылды. WhatsApp-қа келген 6 цифрлы кодты енгізіп кіріңіз.");
inline const QString newAccount
    = QStringLiteral("Жаңа аккаунт ашу үшін WhatsApp-қа келген 6 цифрлы код пен атыңызды енгізіңіз.");
inline const QString codeLabel = QStringLiteral("6 цифрлы растау коды");
inline const QString codeHint = QStringLiteral("123456");
inline const QString nameLabel = QStringLiteral("Аты-жөніңіз");
inline const QString nameHint = QStringLiteral("Мысалы: Сәрдин");
inline const QString verifyExisting = QStringLiteral("Растау және кіру");
inline const QString verifyNew = QStringLiteral("Тіркелуді аяқтау");
inline const QString resend = QStringLiteral("Кодты қайта жіберу");
// For 30 this gives "Қайта жіберу (30 с)"; the panel uses it only from 1 second up.
inline QString resendIn(int seconds)
{
    return QStringLiteral("Қайта жіберу (%1 с)").arg(seconds);
}
inline const QString codeInvalid = QStringLiteral("6 цифрлы растау кодын енгізіңіз.");
// The minimum of 2 named here repeats the limit in verifyCode(), so the two must change together.
inline const QString nameTooShort = QStringLiteral("Жаңа аккаунт ашу үшін аты-жөніңізді енгізіңіз (кемі 2 таңба).");
} // namespace WhatsAppAuthTexts
