// The home page's discovery view: its inputs from the controller, its actions, the slow-network card's report
// and the page's screenshot. Part of HomePage, kept apart from the tabs and overlays.
#include "app/controllers/home/home_discovery_actions.h"
#include "app/controllers/home/home_network_issue_report.h"
#include "app/controllers/home/home_screenshot_export.h"
#include "app/screens/home/home_discovery_view.h"
#include "app/screens/home/home_page.h"
#include "app/screens/home/home_scroll_capture_surface.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/services/home/home_discovery_texts.h"
#include "app/storage/memory_store.h"
#include "app/widgets/kit/pending_screen_page.h"
#include "app/widgets/kit/snack_bar_host.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The toolkit's default snack bar time.
constexpr std::chrono::milliseconds kSnackDuration = 4s;

} // namespace

// Wires the page's discovery parts in dependency order: the actions, the network report, the view
// that calls both, then the optional screenshot exporter. The first state is pushed last, because
// showDiscoveryState() reads the actions and the report without a null check. The pieces of
// sources are moved out one by one, so a member taken here must not be read again further down.
void HomePage::buildDiscovery(HomeDiscoverySources sources, HomePageController::Work continueLoad)
{
    HomeDiscoveryActions::Hooks hooks = std::move(sources.hooks);
    // An empty continueLoad leaves whatever hook came with the sources. Otherwise the hook is
    // replaced by one that makes a fresh task per call and starts it guarded, without waiting for
    // it.
    if (continueLoad)
        hooks.loadContinueBooks = [continueLoad] { GlobalErrorHandler::startGuarded(continueLoad()); };
    m_discoveryActions = std::make_unique<HomeDiscoveryActions>(*m_controller, m_destinations.get(), std::move(hooks));
    // The view's callbacks capture this raw pointer, while the page keeps ownership in
    // m_discoveryActions. Replacing or resetting that member while the view can still call back
    // would leave the callbacks dangling.
    HomeDiscoveryActions *actions = m_discoveryActions.get();

    HomeNetworkIssueReport::Sources report = std::move(sources.report);
    // Set after the move, so it replaces a facts source the caller may have passed. The facts are
    // gathered when the report asks for them, not when the page is built.
    report.facts = [this] { return networkFacts(); };
    m_networkReport = new HomeNetworkIssueReport(m_clock, std::move(report), this);
    connect(m_networkReport, &HomeNetworkIssueReport::changed, this, &HomePage::showDiscoveryState);

    HomeDiscoveryView::Actions viewActions;
    // This one hands the refresh back to the view, which can follow it to its end. The other open
    // and save actions start their task guarded and return at once, as does the hint card's
    // reload, which runs the same refresh.
    viewActions.onRefresh = [this] { return m_controller->triggerRefresh(true); };
    viewActions.onOpenSearch = [actions] { GlobalErrorHandler::startGuarded(actions->openUnifiedSearch()); };
    viewActions.onOpenCatalog = [actions] { GlobalErrorHandler::startGuarded(actions->openCatalog()); };
    viewActions.onOpenMyBooks = [actions] { GlobalErrorHandler::startGuarded(actions->openMyBooks()); };
    viewActions.onOpenShelf = [actions](QString title, QList<BookCategory> categories) {
        GlobalErrorHandler::startGuarded(actions->openShelf(std::move(title), std::move(categories)));
    };
    viewActions.onOpenBook
        = [actions](BookModel book) { GlobalErrorHandler::startGuarded(actions->openDiscoveryBook(std::move(book))); };
    viewActions.onOpenArticle = [actions](ArticleModel article) {
        GlobalErrorHandler::startGuarded(actions->openArticle(std::move(article)));
    };
    viewActions.onOpenAllArticles = [actions] { GlobalErrorHandler::startGuarded(actions->openAllArticles()); };
    viewActions.onOpenAllStories = [actions] { GlobalErrorHandler::startGuarded(actions->openAllStories()); };
    viewActions.onOpenAuthor
        = [actions](QString name) { GlobalErrorHandler::startGuarded(actions->openAuthor(std::move(name))); };
    viewActions.onOpenMediaSummary = [this](MediaBookSummary summary) {
        GlobalErrorHandler::startGuarded(m_controller->openMediaBookSummary(std::move(summary)));
    };
    viewActions.onOpenAllMediaSummaries
        = [this] { GlobalErrorHandler::startGuarded(m_controller->openAllMediaBookSummaries()); };
    viewActions.onSaveScreenshot = [this] { GlobalErrorHandler::startGuarded(saveHomeScreenshot()); };
    viewActions.hint.reload = [this] { GlobalErrorHandler::startGuarded(m_controller->triggerRefresh(true)); };
    viewActions.hint.report = [this] { GlobalErrorHandler::startGuarded(reportChinaIssue()); };
    viewActions.hint.prepareOfflineBundle
        = [this] { GlobalErrorHandler::startGuarded(m_controller->prepareOfflineBundle()); };
    viewActions.scheduleTask = [this](QString name, std::function<QCoro::Task<>()> task) {
        return m_controller->queueHomeTask(std::move(name), std::move(task), 1);
    };

    // Without a store the view gets a new MemoryStore of its own, so what it keeps there lasts no
    // longer than the process. Without a makeDaily factory the daily service is null.
    HomeDiscoveryView::Services viewServices {sources.store ? sources.store : std::make_shared<MemoryStore>(),
        sources.interest, sources.makeDaily ? sources.makeDaily() : nullptr};
    m_discovery = new HomeDiscoveryView(m_clock, std::move(viewServices), std::move(viewActions), {}, m_content);
    m_content->layout()->addWidget(m_discovery);
    // The queue starts nothing while the reader scrolls: a drag holds it until release, a wheel or key step for a
    // moment after the last step.
    QScrollBar *scroll = m_discovery->scrollArea()->verticalScrollBar();
    // QAbstractSlider emits actionTriggered for steps the user makes, and not for a plain
    // setValue(). Jumps the screenshot makes through the capture surface therefore do not count as
    // the reader scrolling.
    connect(scroll, &QAbstractSlider::actionTriggered, this, [this] { noteUserScroll(); });
    connect(scroll, &QAbstractSlider::sliderPressed, this, [this] {
        // A settle timer left from an earlier wheel or key step is dropped here, since from now on
        // the release of the slider decides when scrolling ends.
        m_scrollSettle.cancel();
        m_controller->setUserScrolling(true);
    });
    connect(scroll, &QAbstractSlider::sliderReleased, this, [this] { noteUserScroll(); });
    // Without a gallery no exporter is made. saveHomeScreenshot() then returns at once and
    // canSaveScreenshot is false.
    if (sources.gallery) {
        // The whole discovery view is the capture root, so a shot includes what it paints behind
        // the scroll area, not just the scrolled content.
        m_screenshot = new HomeScreenshotExport(m_clock, *sources.gallery,
            std::make_unique<HomeScrollCaptureSurface>(
                m_discovery->scrollArea(), m_discovery, [this] { return nextFrameEnd(); }),
            this);
        connect(m_screenshot, &HomeScreenshotExport::savingChanged, this, &HomePage::showDiscoveryState);
    }
    showDiscoveryState();
}

// Marks the reader as scrolling at once and lets a timer of kScrollSettle take the mark away. It
// serves wheel and key steps as well as the release of a drag.
void HomePage::noteUserScroll()
{
    m_controller->setUserScrolling(true);
    m_scrollSettle = m_clock.singleShot(kScrollSettle, [this] {
        // Dragging also triggers slider actions, so this timer can run out while the slider is
        // still held. The mark then stays, and the release calls noteUserScroll() again to clear
        // it later. A missing view counts as not scrolling, which keeps the queue from being held
        // for good.
        if (auto *scroll = m_discovery ? m_discovery->scrollArea()->verticalScrollBar() : nullptr;
            !scroll || !scroll->isSliderDown())
            m_controller->setUserScrolling(false);
    });
}

// Takes a snapshot of the controller's refresh state and list sizes for the network report, which
// calls it through the facts hook set in buildDiscovery().
HomeNetworkIssueReport::Facts HomePage::networkFacts() const
{
    const HomePageController &home = *m_controller;
    return HomeNetworkIssueReport::Facts {.refreshAttempted = home.refreshAttempted(),
        .lastRefreshOnline = home.refreshOnline(),
        .lastRefreshError = home.lastRefreshError(),
        .displayErrorMessage = home.displayErrorMessage(),
        .isChinaDefaultOffline = home.chinaMode(),
        .showSlowNetworkHint = home.slowNetworkHintVisible(),
        .booksCount = home.books().size(),
        .categoriesCount = home.categories().size(),
        .articlesCount = home.articles().size()};
}

// Rebuilds the complete input set from the controller and hands it over in one go, so a new input
// has to be filled in here to reach the view. It is run for changes in the report and in the
// exporter's saving state too, because both feed flags below.
void HomePage::showDiscoveryState()
{
    if (!m_discovery || !m_controller)
        return;
    const HomePageController &home = *m_controller;
    // The report names the country the page has detected; it asks only when the page knows none.
    if (home.detectedCountryCode() && !m_networkReport->detectedCountryCode())
        m_networkReport->setDetectedCountryCode(home.detectedCountryCode());
    HomeDiscoveryView::Inputs inputs;
    inputs.books = home.books();
    inputs.continueReading = home.continueReading();
    inputs.mediaSummaries = home.mediaBookSummaries();
    inputs.mediaSummariesLoading = home.mediaBookSummariesLoading();
    inputs.categories = home.categories();
    inputs.articles = home.articles();
    inputs.stories = home.storyArticles();
    // The book recommendations come from the actions object, which has its own say in them, while
    // the article and media ids are read straight from the controller.
    inputs.recommendedBookIds = m_discoveryActions->effectiveRecommendedBookIds();
    inputs.recommendedArticleIds = home.recommendedArticleIds();
    inputs.recommendedMediaIds = home.recommendedMediaIds();
    inputs.loading = home.isLoading();
    inputs.homeVisitCount = home.homeGeneration();
    inputs.ownerId = home.ownerId().value_or(u"guest"_s);
    inputs.canSaveScreenshot = m_screenshot && !m_screenshot->isSaving();
    // Current affairs count as data here although they are not among the inputs set above. With no
    // books, categories, articles or stories but one current affairs article, noData is false and
    // the hint card stays away.
    const bool noData = home.books().isEmpty() && home.categories().isEmpty() && home.articles().isEmpty()
        && home.storyArticles().isEmpty() && home.currentAffairsArticles().isEmpty();
    if (home.slowNetworkHintVisible() && noData) {
        const bool china = home.chinaMode();
        inputs.slowNetworkHint = SlowNetworkHintCard::State {.displayErrorMessage = home.displayErrorMessage(),
            .chinaDefaultOffline = china,
            .reportMode = HomeNetworkIssueReport::buttonMode(china, home.refreshAttempted(), home.refreshOnline())
                == HomeNetworkIssueReport::ButtonMode::Report,
            .reporting = m_networkReport->isReporting(),
            .preparingOfflineBundle = home.preparingOfflineBundle()};
    }
    m_discovery->setInputs(std::move(inputs));
}

// Saves the screenshot and reports the outcome in a snack bar. The page may be destroyed while the
// save is awaited, so members are touched afterwards only if self is still set. An empty outcome
// shows no message.
QCoro::Task<> HomePage::saveHomeScreenshot()
{
    if (!m_screenshot)
        co_return;
    QPointer self = this;
    QCoro::Task<std::optional<HomeScreenshotExport::Outcome>> saving = m_screenshot->save();
    const std::optional<HomeScreenshotExport::Outcome> outcome = co_await std::move(saving);
    if (self && outcome)
        showHomeExportSnackBar(outcome->message, outcome->isError);
}

// Sends the report and tells the reader how it went. The result has three cases: empty shows
// nothing, true shows the sent message with a check icon, false the not-sent message with an error
// icon. As in saveHomeScreenshot(), self guards the page across the wait.
QCoro::Task<> HomePage::reportChinaIssue()
{
    QPointer self = this;
    QCoro::Task<std::optional<bool>> reporting = m_networkReport->report();
    const std::optional<bool> accepted = co_await std::move(reporting);
    if (!self || !accepted)
        co_return;
    SnackBarHost::of(this)->enqueue(
        {.message = *accepted ? HomeDiscoveryTexts::reportSent : HomeDiscoveryTexts::reportNotSent,
            .icon = *accepted ? SnackBarContent::Icon::CheckCircle : SnackBarContent::Icon::ErrorOutline,
            .background = QColor::fromRgba(*accepted ? 0xFF1C9B63 : 0xFFD95D48),
            .duration = kSnackDuration});
}

// Takes an error flag, the reverse of the accepted flag in reportChinaIssue(), so the two colours
// stand in the opposite order here. Keep both places in step when a colour changes.
void HomePage::showHomeExportSnackBar(const QString &message, bool isError)
{
    SnackBarHost::of(this)->enqueue({.message = message,
        .icon = isError ? SnackBarContent::Icon::ErrorOutline : SnackBarContent::Icon::CheckCircle,
        .background = QColor::fromRgba(isError ? 0xFFD95D48 : 0xFF1C9B63),
        .duration = kSnackDuration});
}
