#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/daily_discovery_copy.h"
#include "app/models/media/media_book_summary.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/serial_chain.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class DailyDiscoveryService;
class KvStore;

// Which items the discovery view's shelves show: per shelf an ordered list of ids, filled from the day-stable
// selection, rotated every three hours and on request, remembering what was shown so that the next rotation leads
// with fresher items. Widget-free; everything runs on the UI thread.
class HomeDiscoveryState {
public:
    static inline const QString kStoreKey = QStringLiteral("home.shelf.selection.v1");
    static inline const QString kDailyShelf = QStringLiteral("daily");
    static inline const QString kSummaryShelf = QStringLiteral("Кітапбаян");
    static inline const QString kArticleShelf = QStringLiteral("Мақалалар");
    static inline const QString kStoryShelf = QStringLiteral("Әңгімелер");
    static constexpr int kHistoryLimit = 24;
    static constexpr int kRotationSeconds = 10800;

    struct Inputs {
        QList<BookModel> books;
        QList<BookCategory> categories;
        QList<ArticleModel> articles;
        QList<ArticleModel> storyArticles;
        QList<MediaBookSummary> mediaSummaries;
        QStringList recommendedBookIds;
        QStringList recommendedArticleIds;
        QStringList recommendedMediaIds;
        QString ownerKey = QStringLiteral("guest");
        int refreshTick = 0;
    };
    // The dominant interest for the books and categories given.
    using InterestSource
        = std::function<std::optional<HomeInterest>(const QList<BookModel> &, const QList<BookCategory> &)>;

    HomeDiscoveryState(std::shared_ptr<KvStore> store, Clock &clock, InterestSource interest,
        std::function<void()> onRefresh, Inputs inputs);
    ~HomeDiscoveryState();

    // Runs a named task on the home background queue at priority 1.
    using QueueTask = std::function<QCoro::Task<>(QString name, std::function<QCoro::Task<>()> task)>;
    // Where the daily pick's reason comes from; without it the daily card has none.
    void setDailyCopySource(std::shared_ptr<DailyDiscoveryService> daily, QueueTask queueTask);

    // Reads the stored record once, after `interestLoaded` (when given) has completed; until then no shelf is filled.
    QCoro::Task<> restore(std::function<QCoro::Task<>()> interestLoaded = {});
    // The view was rebuilt with new inputs.
    void setInputs(Inputs inputs);
    // The dominant interest may have changed.
    void onInterestChanged();
    // Moves every shelf on: what is visible now becomes previous.
    void rotate();
    // The column counts the last layout used; read when a rotation or a write counts the visible items.
    void setColumns(int bookColumns);
    void setMediaColumns(int mediaColumns);
    // Told after the selection or the daily copy changed outside a call of the view (a timed rotation, a copy
    // that arrived, an interest change), so the view shows it.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    const QHash<QString, QStringList> &selection() const { return m_selection; }
    QList<BookModel> selected(const QString &shelf) const;
    std::optional<HomeInterest> interest() const { return m_interest; }
    int rotation() const { return m_rotation; }
    const DailyDiscoveryCopy &dailyCopy() const { return m_dailyCopy; }
    bool isRestored() const { return m_restored; }
    int bookRows(const QString &shelf) const;
    int mediaRows() const;
    // The summaries selected for the book-summary shelf, in order; ids no longer listed are skipped.
    QList<MediaBookSummary> selectedSummaries() const;
    const QDateTime &selectionTime() const { return m_now; }
    const Inputs &inputs() const { return m_inputs; }
    int textCount(const QString &shelf) const;
    int visibleLimit(const QString &shelf) const;
    QList<ArticleModel> eligibleShelfItems(const QString &shelf, const QList<ArticleModel> &items) const;
    QStringList effectivePreviousFor(const QString &shelf, qsizetype poolSize, int limit) const;

    // Finishes once every write started so far has landed.
    QCoro::Task<> persisted();

private:
    bool updateInterest();
    void indexBooks();
    void selectMissing();
    bool selectSummaries();
    void notifyChanged();
    bool store(const QString &shelf, const QStringList &ids);
    void recordVisibleIntoHistory(QHash<QString, QStringList> &history) const;
    void scheduleRotation();
    void persist();
    int maxCardCount(const QString &shelf) const;
    void loadDailyCopy();
    QCoro::Task<> fetchDailyCopy(QString key);
    QCoro::Task<> applyDailyCopy(QString key, QCoro::Task<DailyDiscoveryCopy> loading);

    std::shared_ptr<KvStore> m_store;
    Clock &m_clock;
    InterestSource m_interestSource;
    std::function<void()> m_onRefresh;
    Inputs m_inputs;

    QHash<QString, QStringList> m_selection;
    QHash<QString, QStringList> m_previousShelves;
    QHash<QString, QStringList> m_history;
    QHash<QString, BookModel> m_booksById;
    std::optional<HomeInterest> m_interest;
    int m_rotation = 1;
    QDateTime m_now;
    int m_bookColumns = 3;
    int m_mediaColumns = 2;
    std::function<void()> m_onChanged;
    ClockTimer m_rotationTimer;
    bool m_restored = false;
    int m_restoreGeneration = 0;

    std::shared_ptr<DailyDiscoveryService> m_daily;
    QueueTask m_queueTask;
    DailyDiscoveryCopy m_dailyCopy;
    std::optional<QString> m_dailyCopyKey;

    // Writes land in the order they were started, so an older selection never overwrites a newer one.
    std::shared_ptr<SerialChain> m_writes = std::make_shared<SerialChain>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
