#pragma once

#include <QString>

// The bookmark dialog's texts.
namespace BookmarkTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString dialogTitle = u"Жаңа бетбелгі"_s;
inline const QString titleLabel = u"Атауы"_s;
inline const QString noteLabel = u"Ескертпе (міндетті емес)"_s;
inline const QString cancel = u"Болдырмау"_s;
inline const QString save = u"Сақтау"_s;
inline const QString added = u"Бетбелгі қосылды"_s;
// Follows the book title in a new bookmark's title.
inline const QString titleSuffix = u" - Бетбелгі"_s;

} // namespace BookmarkTexts
