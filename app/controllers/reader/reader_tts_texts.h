/*
 * Holds the Kazakh strings of the read-aloud interface as inline constants, so all files that
 * include them share one definition of each. Most are complete labels; a few are openings to which
 * the calling code appends a number, so their spacing and punctuation belong to the assembled
 * text.
 */
#pragma once

#include <QString>

// Texts of the reader's read-aloud dock, voice picker and intonation dialog.
namespace ReaderTtsTexts {

inline const QString downloading = QStringLiteral("Zelmora TTS моделі жүктелуде…");
inline const QString failed = QStringLiteral("Zelmora TTS қатесі.");
inline const QString signIn = QStringLiteral("Кіру");
inline const QString retry = QStringLiteral("Қайталау");
inline const QString offline = QStringLiteral("Zelmora TTS · Офлайн");
inline const QString previousPart = QStringLiteral("Алдыңғы бөлік");
inline const QString nextPart = QStringLiteral("Келесі бөлік");
inline const QString stop = QStringLiteral("Тоқтату");
inline const QString pause = QStringLiteral("Кідірту");
inline const QString play = QStringLiteral("Жалғастыру");
inline const QString close = QStringLiteral("Жабу");
// Keeps its trailing space because partLineFor appends the part number directly: "Бөлік " and "3"
// give "Бөлік 3".
inline const QString part = QStringLiteral("Бөлік ");
// Followed by the number of voices and ")".
inline const QString chooseVoice = QStringLiteral("Дауысты таңдау (");
inline const QString listenToRhythm = QStringLiteral("Сөйлем ырғағын тыңдау");
// Shown as written, in either script.
inline const QString voiceSearchHint = QStringLiteral("Дауыс іздеу (кітап, әйел, ер, подкаст…)");
inline const QString rhythmTitle = QStringLiteral("Сөйлем ырғағы");
inline const QString listen = QStringLiteral("Тыңдау");
inline const QString statement = QStringLiteral("Сен келдің.");
inline const QString question = QStringLiteral("Сен келдің?");
inline const QString exclamation = QStringLiteral("Сен келдің!");

} // namespace ReaderTtsTexts
