#pragma once

#include <QString>

// What the settings dialog says. The title and most labels are written in the Zaze script itself and show as
// written in both script settings; the reading-format texts follow the setting.
namespace SettingsTexts {

using namespace Qt::StringLiterals;

inline const QString title = u"وقۋ پاراماتىرلەرى"_s;
inline const QString readingFormat = u"Оқу форматы"_s;
inline const QString scrolling = u"Айналдыру"_s;
inline const QString pageTurning = u"Парақтап оқу"_s;
inline const QString fontSize = u"ءارىپ ولشەمى"_s;
inline const QString lineSpacing = u"جول ارا قاشىقتىعى"_s;
inline const QString darkMode = u"قاراڭعى فورمات"_s;
inline const QString navigationSound = u"بەت اۋىستىرۋ دىبىسى"_s;
inline const QString background = u"ارتقى ءتۇس"_s;
inline const QString white = u"اق"_s;
inline const QString sepia = u"سارعىش"_s;
inline const QString green = u"جاسىل"_s;
inline const QString blue = u"كوكشىل"_s;
inline const QString black = u"قارا"_s;
// The home page's button that opens the dialog.
inline const QString openSettings = u"Теңшеулер"_s;

} // namespace SettingsTexts
