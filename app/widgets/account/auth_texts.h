/*
 * Keeps the wording of the account pages in one place, mainly in Kazakh Cyrillic. The widgets that
 * show these texts may convert them to the reader's script, as AuthTextField does with its tooltip
 * and messages, so new wording should be written in Cyrillic too. Being inline, each constant is a
 * single object however many sources include the header.
 */
#pragma once

#include <QString>

// The sign-in and registration screens and the authentication layout.
namespace AuthTexts {
// English, unlike its neighbours; AuthScreenLayout hands it to the back button as it stands.
inline const QString backTooltip = QStringLiteral("Back");

// Sign-in screen.
inline const QString signInTitle = QStringLiteral("Кіру");
inline const QString signInSubtitle
    = QStringLiteral("Аккаунтыңызға қауіпсіз кіріп, кітап, медия және AI құралдарын бір жерден жалғастырыңыз.");
inline const QString secureChip = QStringLiteral("Қауіпсіз кіру");
inline const QString quickStartChip = QStringLiteral("Жылдам бастау");
inline const QString chooseMethodHeading = QStringLiteral("Кіру тәсілін таңдаңыз");
inline const QString chooseMethodNote = QStringLiteral("Кіру үшін төмендегі тәсілдердің бірін таңдаңыз.");
inline const QString passwordHeading = QStringLiteral("Логин және құпиясөз");
inline const QString passwordNote = QStringLiteral("Пайдаланушы атыңыз бен құпиясөзіңізді енгізіңіз.");
// AuthMethodSelector uses this label itself but receives the label of its other part as an
// argument, so that one can differ between screens.
inline const QString whatsAppMethod = QStringLiteral("WhatsApp");
inline const QString passwordMethod = QStringLiteral("Логин / Құпиясөз");
// Begins with "Or", as the other dividers do, so it reads properly only below another way to sign
// in.
inline const QString socialDivider = QStringLiteral("Немесе әлеуметтік желі арқылы");
inline const QString manualSignInDivider = QStringLiteral("Немесе қолмен кіру");
// Offers "sign in/register"; googleRegister has the two words the other way round, and the Apple
// pair follows the same pattern.
inline const QString googleSignIn = QStringLiteral("Google арқылы кіру/тіркелу");
inline const QString appleSignIn = QStringLiteral("Apple арқылы кіру/тіркелу");
inline const QString loading = QStringLiteral("Жүктелуде...");
inline const QString forgotPassword = QStringLiteral("Құпиясөзді ұмыттыңыз ба?");
// Says that password recovery is not available yet, so it has to go once recovery works.
inline const QString resetUnavailable = QStringLiteral("Құпиясөзді қалпына келтіру мүмкіндігі әзірге қолжетімсіз");
// The same word as signInTitle, signInLink and homeSignIn, kept apart so that one place can be
// reworded alone.
inline const QString signInButton = QStringLiteral("Кіру");
inline const QString noAccount = QStringLiteral("Аккаунтыңыз жоқ па?");
inline const QString registerLink = QStringLiteral("Тіркелу");
inline const QString guestMode = QStringLiteral("Қонақ режимі");
inline const QString guestContinues = QStringLiteral("Қонақ режимінде жалғастырасыз");
// Ends in a comma and a space because a name is meant to follow directly; without the space the
// two would run together.
inline const QString welcome = QStringLiteral("Қош келдіңіз, ");
// Chinese for "not logged in". Look for comparisons with this exact text before translating it.
inline const QString unnamedUser = QStringLiteral("未登录");

// Fields.
inline const QString usernameLabel = QStringLiteral("Пайдаланушы аты");
inline const QString usernameHint = QStringLiteral("Пайдаланушы атыңызды енгізіңіз");
inline const QString passwordLabel = QStringLiteral("Құпиясөз");
inline const QString passwordHint = QStringLiteral("Құпиясөзіңізді енгізіңіз");
inline const QString emailLabel = QStringLiteral("Электрондық пошта");
// Tells the reader to leave the field blank without an address, so the form's check has to accept
// an empty email.
inline const QString emailHint = QStringLiteral("Жоқ болса, жазбаңыз");
inline const QString confirmLabel = QStringLiteral("Құпиясөзді растау");
inline const QString confirmHint = QStringLiteral("Құпиясөзді қайта енгізіңіз");
inline const QString showPassword = QStringLiteral("Құпиясөзді көрсету");

// Registration screen.
inline const QString registerTitle = QStringLiteral("Тіркелу");
inline const QString registerSubtitle = QStringLiteral(
    "Аккаунт ашыңыз: оқырман профиліңіз бен оқу прогресіңіз бір жерде сақталып, кез келген құрылғыда жалғасады.");
inline const QString profileChip = QStringLiteral("Жеке профиль");
inline const QString progressChip = QStringLiteral("Прогресс сақталады");
inline const QString registerHeading = QStringLiteral("Жаңа аккаунт ашу");
// The three notes must match the methods on offer: this one names the WhatsApp code or the form,
// the next the form or a social account, the last the form alone.
inline const QString registerNoteWhatsApp
    = QStringLiteral("WhatsApp растау кодымен жылдам тіркеліңіз немесе төмендегі деректерді толтырыңыз.");
inline const QString registerNoteSocial
    = QStringLiteral("Төмендегі мәліметтерді толтырыңыз немесе әлеуметтік аккаунтпен жылдам кіріңіз.");
inline const QString registerNotePlain = QStringLiteral("Тіркелу үшін төмендегі мәліметтерді толтырыңыз.");
inline const QString manualRegisterMethod = QStringLiteral("Қолмен тіркелу");
inline const QString manualRegisterDivider = QStringLiteral("Немесе қолмен тіркелу");
inline const QString googleRegister = QStringLiteral("Google арқылы тіркелу/кіру");
inline const QString appleRegister = QStringLiteral("Apple арқылы тіркелу/кіру");
inline const QString registerButton = QStringLiteral("Тіркелу");
inline const QString haveAccount = QStringLiteral("Аккаунтыңыз бар ма?");
inline const QString signInLink = QStringLiteral("Кіру");
inline const QString registered = QStringLiteral("Тіркелу сәтті аяқталды");
// Asks the user to sign in now, so it suits a registration that does not also sign them in; the
// text above only reports success.
inline const QString registeredSignInNow = QStringLiteral("Тіркелу аяқталды. Енді аккаунтыңызбен кіріңіз");
// Covers both outcomes, "registration/sign-in", so it also fits a user who already had an account.
inline const QString whatsAppRegistered = QStringLiteral("WhatsApp арқылы тіркелу/кіру сәтті өтті");
inline const QString googleRegistered = QStringLiteral("Google арқылы тіркелу/кіру сәтті өтті");

// Home page entry.
inline const QString homeSignIn = QStringLiteral("Кіру");
} // namespace AuthTexts
