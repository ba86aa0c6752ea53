/*
 * Holds the Kazakh sentences shown after a failed upload, one for each kind of refusal and a
 * general one for the rest.
 */
#pragma once

#include <QString>

// What the user reads when a changed book's content cannot be sent.
namespace BookContentUploadTexts {

using namespace Qt::Literals::StringLiterals;

// These strings are built during static initialisation, so initialisers of globals in other source
// files must not read them.
inline const QString checkContent = u"Кітап мазмұнын тексеріп, қайта жіберіңіз."_s;
inline const QString signInAgain = u"Кітап өзгерістерін жіберу үшін аккаунтқа қайта кіріңіз."_s;
inline const QString adminRequired = u"Кітап мазмұнын өзгертуге әкімші рұқсаты қажет."_s;
inline const QString bookNotFound = u"Кітап серверден табылмады."_s;
inline const QString tooLarge = u"Кітап файлының немесе суреттердің көлемі тым үлкен."_s;
inline const QString tooManyRequests = u"Сұрау тым жиі жіберілді. Біраздан кейін қайталап көріңіз."_s;
// Also used when an added picture cannot be read.
inline const QString couldNotSend = u"Кітап өзгерістерін жіберу мүмкін болмады. Қайталап көріңіз."_s;

} // namespace BookContentUploadTexts
