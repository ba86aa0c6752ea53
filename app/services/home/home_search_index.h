#pragma once

#include "app/services/home/home_search_article_hit.h"
#include "app/services/home/home_search_catalog.h"
#include "app/services/home/home_search_results.h"
#include "app/services/home/search_text_document.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class SearchTextMatcher;

// The searchable form of one catalogue: five entry lists (books, articles, current affairs, video courses, audio
// courses) in catalogue order, each entry with its precomputed text variants. Built off the UI thread; searched on
// it in slices.
class HomeSearchIndex {
public:
    // Past this much matching (5 ms or more) a search yields to the event loop and checks it is still wanted.
    static constexpr std::chrono::milliseconds kSliceLimit {4};

    template<typename Hit>
    struct Entry {
        Hit hit;
        QString sortTitle;
        SearchTextDocument text;
        // UTC epoch microseconds.
        qint64 timestamp = 0;
    };

    // Builds on the calling thread; any thread may call it, since it touches no shared cache.
    static HomeSearchIndex build(const HomeSearchCatalog &catalog);
    using Builder = std::function<HomeSearchIndex(const HomeSearchCatalog &)>;
    // Builds on a worker from a copy of the catalogue's lists, with `builder` in place of build when given.
    static QCoro::Task<std::shared_ptr<const HomeSearchIndex>> buildInBackground(
        HomeSearchCatalog catalog, Builder builder = {});

    // The hits for the query, or none when isCurrent turned false at a slice boundary. Runs on the UI thread,
    // yielding through the clock after each slice.
    static QCoro::Task<std::optional<HomeSearchResults>> search(
        std::shared_ptr<const HomeSearchIndex> index, QString query, std::function<bool()> isCurrent, Clock &clock);

    // A course with published audio, or without published audio or video whose texts hint at sound.
    static bool isAudioCourse(const Course &course);

    const QList<Entry<int>> &books() const { return m_books; }
    const QList<Entry<HomeSearchArticleHit>> &articles() const { return m_articles; }
    const QList<Entry<HomeSearchArticleHit>> &currentAffairs() const { return m_currentAffairs; }
    const QList<Entry<int>> &videos() const { return m_videos; }
    const QList<Entry<int>> &audio() const { return m_audio; }

private:
    template<typename Hit>
    static QCoro::Task<std::optional<QList<Hit>>> collect(const QList<Entry<Hit>> &entries,
        const SearchTextMatcher &matcher, const std::function<bool()> &isCurrent, Clock &clock, qint64 &sliceStart);

    QList<Entry<int>> m_books;
    QList<Entry<HomeSearchArticleHit>> m_articles;
    QList<Entry<HomeSearchArticleHit>> m_currentAffairs;
    QList<Entry<int>> m_videos;
    QList<Entry<int>> m_audio;
};
