/*
 * Keeps the search panel's Kazakh wording in one place, as inline constants shared by the sources
 * that include it.
 */
#pragma once

#include <QString>

// User texts of the reader's in-book search panel.
namespace ReaderSearchTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString title = u"Кітаптан іздеу"_s;
inline const QString queryHint = u"Сөз немесе сөйлем іздеу"_s;
// %1 is the place QString::arg fills, so a translation must keep it: 12 gives "Нәтиже: 12".
inline const QString resultCount = u"Нәтиже: %1"_s;
inline const QString typeToSearch = u"Іздеу үшін сөз жазыңыз"_s;
inline const QString nothingFound = u"Ештеңе табылмады"_s;
inline const QString ready = u"Кітаптан іздеу дайын"_s;
inline const QString chapter = u"Тарау"_s;
inline const QString section = u"Бөлім"_s;
inline const QString line = u"Жол %1"_s;
inline const QString close = u"Жабу"_s;
inline const QString clear = u"Тазалау"_s;

} // namespace ReaderSearchTexts
