#pragma once

#include <QString>

// User texts of the article reader's book links and related articles.
namespace ArticleReaderLinkTexts {

using namespace Qt::Literals::StringLiterals;

// A tapped book card whose book is in neither the library nor the catalogue.
inline const QString bookNotFound = u"Кітап базадан табылмады"_s;

inline const QString relatedHeading = u"Қарайлас мақалалар"_s;
inline const QString relatedNoneFound = u"Ұқсас мақала табылмады"_s;
inline const QString relatedLoadFailed = u"Ұқсас мақалаларды жүктеу мүмкін болмады"_s;
// Between the parts of a related article's meta line.
inline const QString metaSeparator = u" • "_s;

} // namespace ArticleReaderLinkTexts
