/*
 * Holds the wording that the AuthFormRules checks return, apart from the conditions that choose
 * it.
 */
#pragma once

#include <QString>

// The messages of the sign-in and registration forms' checks.
namespace AuthFormTexts {
inline const QString usernameMissing = QStringLiteral("Пайдаланушы атын енгізіңіз");
// The 3 repeats the limit in registrationUsername(); change both together.
inline const QString usernameTooShort = QStringLiteral("Пайдаланушы аты кемі 3 таңба болуы керек");
inline const QString passwordMissing = QStringLiteral("Құпиясөзді енгізіңіз");
// Likewise the 6 matches the limit in AuthFormRules::password().
inline const QString passwordTooShort = QStringLiteral("Құпиясөз кемі 6 таңбадан тұруы керек");
inline const QString emailInvalid = QStringLiteral("Электрондық пошта форматы қате");
inline const QString confirmMissing = QStringLiteral("Құпиясөзді растаңыз");
inline const QString passwordsDiffer = QStringLiteral("Құпиясөздер сәйкес келмейді");

} // namespace AuthFormTexts
