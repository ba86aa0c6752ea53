#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_model.h"
#include "app/models/courses/course.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"
#include "app/services/home/home_search_catalog.h"
#include "app/services/home/home_search_index.h"
#include "app/services/home/home_search_results.h"
#include "app/utils/async/clock_timer.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The unified search's state without widgets: the corpus (the home page's lists, then the device's library and
// snapshots, then the server's books, articles and courses, duplicates merged), the debounced query, the index
// cached per catalogue and the search loop whose passes give way to a newer query or catalogue. Runs on the UI
// thread; only the index is built on a worker.
class HomeSearchController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce {250};
    static constexpr std::chrono::seconds kFetchTimeout {12};
    static constexpr int kFetchTake = 200;

    // Where the corpus comes from. Production owns an article service, a remote book client and a course service
    // and reads the shared library and snapshots; tests script each read.
    struct Sources {
        std::function<QCoro::Task<QList<BookModel>>()> localBooks;
        std::function<QCoro::Task<BookshelfSnapshotData>()> bookshelfSnapshot;
        std::function<QCoro::Task<HomeSnapshotData>()> homePreview;
        std::function<QCoro::Task<QList<BookModel>>(std::chrono::milliseconds timeout)> fetchBooks;
        std::function<QCoro::Task<QList<ArticleModel>>(int take)> fetchArticles;
        std::function<QCoro::Task<QList<Course>>(int pageSize, int retryCount)> fetchCourses;
        // Builds the index on the worker; null: HomeSearchIndex::build.
        std::function<HomeSearchIndex(const HomeSearchCatalog &)> buildIndex;
        // Closes what the sources own; called once, when the controller is disposed of.
        std::function<void()> dispose;
    };

    // What the home page hands over.
    struct Seed {
        QList<BookModel> books {};
        QList<ArticleModel> articles {};
        // Trimmed identifiers of the articles the home page hides; they never enter the corpus.
        QSet<QString> hiddenArticleIds {};
    };

    // What the screen shows: the hits, the catalogue they index and the query they answer.
    struct LastResults {
        HomeSearchCatalog catalog;
        HomeSearchResults results;
        QString query;
    };

    HomeSearchController(Clock &clock, Sources sources, Seed seed, QObject *parent = nullptr);
    ~HomeSearchController() override;

    // Starts the corpus refresh; the catalogue already holds the seed.
    void start();
    // The query field's listener.
    void handleQueryChanged(const QString &text);
    // The field's submit and the debounce timer's action: searches for the current query now.
    void submitSearch();
    // The full corpus refresh (also the pull-to-refresh action); a call while one runs returns at once.
    QCoro::Task<> refreshSearchCorpus();
    // Cancels the debounce and closes the owned services; running work ends at its next check.
    void dispose();

    const QString &query() const { return m_query; }
    bool isRefreshingCorpus() const { return m_refreshingCorpus; }
    const std::optional<QString> &corpusError() const { return m_corpusError; }
    bool searchFailed() const { return m_searchFailed; }
    const std::optional<LastResults> &results() const { return m_results; }
    const HomeSearchCatalog &catalog() const { return m_catalog; }
    bool isSearchRunning() const { return m_searchRunning; }
    bool isDebouncePending() const { return m_debounce.isActive(); }

    // Duplicates by trimmed identifier, in order of first appearance.
    static QList<BookModel> dedupeBooks(const QList<BookModel> &books);
    QList<ArticleModel> dedupeArticles(const QList<ArticleModel> &articles) const;
    static QList<Course> dedupeCourses(const QList<Course> &courses);

signals:
    // Something the screen shows has changed.
    void changed();

private:
    QCoro::Task<> hydrateLocalSearchCorpus();
    QCoro::Task<> runSearch();
    void startSearch();
    void replaceCatalog(HomeSearchCatalog catalog);
    bool isCurrent(const QString &query, const HomeSearchCatalog &catalog) const;

    struct IndexCache {
        HomeSearchCatalog catalog;
        std::shared_ptr<const HomeSearchIndex> index;
    };

    Clock &m_clock;
    Sources m_sources;
    QSet<QString> m_hiddenArticleIds;
    HomeSearchCatalog m_catalog;
    QString m_query;
    ClockTimer m_debounce;
    bool m_searchRunning = false;
    bool m_searchQueued = false;
    bool m_searchFailed = false;
    bool m_refreshingCorpus = false;
    bool m_disposed = false;
    std::optional<QString> m_corpusError;
    std::optional<IndexCache> m_indexCache;
    std::optional<LastResults> m_results;
};
