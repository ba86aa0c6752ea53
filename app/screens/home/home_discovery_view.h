#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/services/home/home_discovery_state.h"
#include "app/widgets/home/slow_network_hint_card.h"
#include "app/widgets/kit/display_settings_follower.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class DailyDiscoveryService;
class HomeInterestService;
class KvStore;
class PullToRefresh;
class QScrollArea;
class QVBoxLayout;

// The home tab's scrolling content: header (brand row, search, tabs, slow-network card, day's pick), the book
// summaries, continue reading, three book shelves, articles, stories and a footer, at most 1280 wide. The page
// hands it data and actions; its HomeDiscoveryState lives as long as the view and keeps which items each shelf
// shows. Scrolling on past the top edge refreshes (after the shelves rotate).
class HomeDiscoveryView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScrollStorageKey = QStringLiteral("discovery-home");
    static constexpr int kFooterHeight = 140;
    static constexpr int kMaxWidth = 1280;

    struct Inputs {
        QList<BookModel> books;
        QList<BookContinueReadingEntry> continueReading;
        QList<MediaBookSummary> mediaSummaries;
        bool mediaSummariesLoading = false;
        QList<BookCategory> categories;
        QList<ArticleModel> articles;
        QList<ArticleModel> stories;
        QStringList recommendedBookIds;
        QStringList recommendedArticleIds;
        QStringList recommendedMediaIds;
        bool loading = false;
        int homeVisitCount = 0;
        QString ownerId = QStringLiteral("guest");
        // The "Қосымша" menu exists only while saving is offered.
        bool canSaveScreenshot = false;
        std::optional<SlowNetworkHintCard::State> slowNetworkHint;

        bool operator==(const Inputs &) const = default;
    };

    struct Actions {
        std::function<QCoro::Task<>()> onRefresh;
        std::function<void()> onOpenSearch;
        std::function<void()> onOpenCatalog;
        std::function<void()> onOpenMyBooks;
        std::function<void(QString, QList<BookCategory>)> onOpenShelf;
        std::function<void(BookModel)> onOpenBook;
        std::function<void(ArticleModel)> onOpenArticle;
        std::function<void()> onOpenAllArticles;
        std::function<void()> onOpenAllStories;
        std::function<void(MediaBookSummary)> onOpenMediaSummary;
        std::function<void()> onOpenAllMediaSummaries;
        std::function<void()> onSaveScreenshot;
        std::function<void(QString)> onOpenAuthor;
        SlowNetworkHintCard::Actions hint;
        // Runs a keyed task on the home queue at priority 1 (the day's AI reasons).
        HomeDiscoveryState::QueueTask scheduleTask;
    };

    struct Services {
        std::shared_ptr<KvStore> store;
        // None: no dominant interest, nothing to listen to.
        HomeInterestService *interest = nullptr;
        // None: the day's pick has no AI reason.
        std::shared_ptr<DailyDiscoveryService> daily;
    };

    HomeDiscoveryView(Clock &clock, Services services, Actions actions, Inputs inputs, QWidget *parent = nullptr);
    ~HomeDiscoveryView() override;

    // New inputs from the page: the state reselects or rotates as its rules say, then the view is drawn again;
    // inputs equal to the current ones change nothing.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    HomeDiscoveryState &state() const { return *m_state; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PullToRefresh *pullToRefresh() const { return m_pull; }
    // Rotates the shelves at once, then completes when the page's refresh has.
    QCoro::Task<> refresh();
    // The content as drawn now (the section widgets in order), for tests; a build held back while hidden, and the
    // sections held back until after the first frame, are made first.
    QWidget *content() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds the content now while the view is shown; while it is hidden, once when it is next polished, shown or
    // asked for its content, so the changes that come while a page is being put together cost one build.
    void rebuild();
    void buildContent();
    // The shelves and the sections after them, into the content they were held back from.
    void buildRest(QWidget *content);
    void addSection(QVBoxLayout *column, const QString &key, QWidget *section);
    void buildIfHeldBack();
    HomeDiscoveryState::Inputs stateInputs() const;
    bool isDark() const;
    QWidget *center(QWidget *section);
    QWidget *header(bool dark);
    QWidget *mediaSection(bool dark);
    QWidget *continueSection(bool dark);
    QWidget *bookSection(const QString &title, int place, bool dark);
    QWidget *textSection(const QString &title, const QList<ArticleModel> &items, char16_t icon, QColor accent,
        std::function<void()> onAll, bool dark);

    DisplaySettingsFollower m_display {
        this, [this] { rebuild(); }, {QEvent::ParentChange, QEvent::Show, QEvent::Polish}};
    Clock &m_clock;
    Services m_services;
    Actions m_actions;
    Inputs m_inputs;
    std::unique_ptr<HomeDiscoveryState> m_state;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    PullToRefresh *m_pull;
    QMetaObject::Connection m_interestConnection;
    // The scroll offset kept across rebuilds, as the page's storage keeps it under kScrollStorageKey.
    int m_storedOffset = 0;
    bool m_buildHeldBack = false;
    bool m_restPending = false;
    bool m_restDark = false;
};
