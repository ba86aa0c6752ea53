#pragma once

#include <QString>

// Failure texts of the book service. They stay as the back end's other clients spell them: the bookshelf tells
// the no-content failure apart by its exact text.
namespace BookServiceTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString noContent = u"مازمۇن جوق"_s;
// Followed by the number of attempts, attemptsSuffix and the last failure's text.
inline const QString retryPrefix = u"قايتا سىناپ كورىڭىز "_s;
inline const QString attemptsSuffix = u" 次: "_s;
// Followed by the failure's text.
inline const QString deleteFailedPrefix = u"删除书籍失败: "_s;
// The book list failed on every attempt and no list is cached; each attempt's failure is in the log.
inline const QString bookListUnavailable
    = u"Кітаптар тізімі жүктелмеді. Интернет байланысын тексеріп, қайталап көріңіз."_s;

} // namespace BookServiceTexts
