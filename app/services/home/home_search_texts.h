/*
 * Fixed Kazakh wording for the search screen, its result sections and its messages, held as shared
 * constants. Some are whole sentences; others are pieces to be joined with a number or other text,
 * so their leading and trailing spaces are part of the wording. The inline keyword gives the
 * program one object per constant, however many sources include the header.
 */
#pragma once

#include <QString>

// What the unified search shows and indexes, in Kazakh.
namespace HomeSearchTexts {

inline const QString openSearch = QStringLiteral("Іздеу");
inline const QString articleFallbackTitle = QStringLiteral("Мақала");
// Lower case, unlike the labels below. SearchTextMatcher::normalize lower-cases text, so case does
// not affect a match made through it.
inline const QString currentAffairsKeyword = QStringLiteral("ағымдағы істер");
inline const QString back = QStringLiteral("Артқа");
inline const QString clear = QStringLiteral("Тазалау");
inline const QString hint = QStringLiteral("Кітап, мақала, ағымдағы істер, видео, аудио іздеу");
inline const QString searchFailed = QStringLiteral("Іздеу кезінде қате болды. Қайта іздеп көріңіз.");
inline const QString idleHeading = QStringLiteral("Басты беттегі ортақ іздеу");
inline const QString idleLine
    = QStringLiteral("Бір сұраумен кітап, мақала, ағымдағы істер, видео және аудио контентті таба аласыз.");
// Ends in a colon and a space, ready for the error's details.
inline const QString corpusErrorPrefix = QStringLiteral("Толық corpus жаңартуы кезінде қате болды: ");
// The leading space parts it from the number before it: 12 gives "12 нәтиже табылды".
inline const QString resultsFoundSuffix = QStringLiteral(" нәтиже табылды");
inline const QString noResults = QStringLiteral("Нәтиже табылмады");
// The five metric labels end in a space so a count can follow directly, as in "Кітап 3".
inline const QString metricBooks = QStringLiteral("Кітап ");
inline const QString metricArticles = QStringLiteral("Мақала ");
inline const QString metricCurrentAffairs = QStringLiteral("Істер ");
inline const QString metricVideos = QStringLiteral("Видео ");
inline const QString metricAudio = QStringLiteral("Аудио ");
inline const QString emptyHeading = QStringLiteral("Ештеңе табылмады");
// Has no leading space, unlike the suffix for found results, so the text put before it must bring
// its own.
inline const QString emptyLineSuffix
    = QStringLiteral("бойынша кітап, мақала, ағымдағы істер немесе media контент табылмады.");
inline const QString sectionBooks = QStringLiteral("Кітаптар");
inline const QString sectionCurrentAffairs = QStringLiteral("Ағымдағы істер");
inline const QString sectionArticles = QStringLiteral("Мақалалар");
inline const QString sectionVideos = QStringLiteral("Видео");
inline const QString sectionAudio = QStringLiteral("Аудио");
inline const QString kindBook = QStringLiteral("Кітап");
inline const QString kindCurrentAffairs = QStringLiteral("Ағымдағы іс");
inline const QString kindArticle = QStringLiteral("Мақала");
inline const QString kindVideo = QStringLiteral("Видео");
inline const QString kindAudio = QStringLiteral("Аудио");
inline const QString offlineBadge = QStringLiteral("Офлайн");
inline const QString lessonCountSuffix = QStringLiteral(" бөлім");
inline const QString metaSeparator = QStringLiteral(" • ");
inline const QString ellipsis = QStringLiteral("…");

} // namespace HomeSearchTexts
