/*
 * Connects a reader screen to its reading progress, its bar actions and its exports. Each change
 * of the reader's state runs follow, which passes the user, article, segments, marks and scroll
 * area on to the progress and bar objects. Their signals travel back into the state as the live
 * percent and the like and save marks, or appear as snack bars. The share sheet leads to copying
 * the link or to an export coroutine that may finish after the screen has gone.
 */
#include "app/screens/articles/article_reader_progress_feature.h"

#include "app/config/api_config.h"
#include "app/platform/desktop/qt_clipboard.h"
#include "app/platform/files/desktop_file_opener.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/services/articles/article_scroll_position_store.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/display_settings.h"
#include "app/utils/async/clock.h"
#include "app/widgets/articles/article_content_export.h"
#include "app/widgets/articles/article_scroll_area_surface.h"
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/kit/snack_bar_host.h"

#include <QEvent>
#include <QScrollArea>

ArticleReaderProgressFeature::ArticleReaderProgressFeature(Clock &clock, ArticleReaderScreen &screen, Platform platform)
    : QObject(&screen)
    , m_clock(clock)
    , m_screen(&screen)
{
    ArticleReaderSinks sinks = std::move(platform.sinks);
    // A clipboard or opener passed in is only borrowed. When none is given, one is created and
    // kept in a member, because the bar and the export receive plain references that must stay
    // valid.
    if (!platform.clipboard) {
        m_ownClipboard = std::make_unique<QtClipboard>();
        platform.clipboard = m_ownClipboard.get();
    }
    if (!platform.opener) {
        m_ownOpener = std::make_unique<DesktopFileOpener>();
        platform.opener = m_ownOpener.get();
    }
    GalleryExportService &gallery = platform.gallery ? *platform.gallery : GalleryExportService::instance();
    const QString origin = platform.siteOrigin.isEmpty()
        ? ArticleReaderBarActions::siteOrigin(ApiConfig::instance().primaryBaseUrl())
        : platform.siteOrigin;
    // The order matters: the bar takes a reference to the progress object, and the export takes
    // references to both.
    m_progress = std::make_unique<ArticleReadingProgress>(
        clock, sinks, ArticleScrollPositionStore(std::move(platform.positions)));
    m_bar = std::make_unique<ArticleReaderBarActions>(*m_progress, sinks, *platform.clipboard, origin);
    m_export = std::make_unique<ArticleContentExport>(
        *m_progress, *m_bar, gallery, *platform.opener, [&clock] { return clock.nowUtcMs(); });

    ArticleReaderState &state = screen.state();
    state.setActions(this);
    connect(&state, &ArticleReaderState::changed, this, &ArticleReaderProgressFeature::follow);
    connect(m_progress.get(), &ArticleReadingProgress::changed, this,
        [this] { m_screen->state().setLivePercent(m_progress->livePercent()); });
    connect(m_bar.get(), &ArticleReaderBarActions::marksChanged, this,
        [this] { m_screen->state().setActionMarks(m_bar->isLiked(), m_bar->isSaved()); });
    connect(m_bar.get(), &ArticleReaderBarActions::snackRequested, this, &ArticleReaderProgressFeature::showSnack);
    // The desktop's lifecycle reaches the reader once it is shown inside the application's wrapper.
    screen.installEventFilter(this);
    // The recorder captures the bare progress pointer, which is why the destructor takes the
    // recorder off the screen while it still exists.
    ArticleReadingProgress *progress = m_progress.get();
    screen.setSnapshotRecorder([progress](QString reason) { return progress->recordReadProgressSnapshot(reason); });
    // Picks up whatever the state already holds, since no changed signal will come for an article
    // loaded before the connection was made.
    follow();
}

bool ArticleReaderProgressFeature::eventFilter(QObject *watched, QEvent *event)
{
    // Climbs the parents until a listener yields a watcher. Once one is found, later show events
    // skip the search, so the signal is connected a single time; if none is found, the next show
    // tries again.
    if (event->type() == QEvent::Show && watched == m_screen && !m_lifecycle) {
        for (QWidget *at = m_screen->parentWidget(); at != nullptr && !m_lifecycle; at = at->parentWidget()) {
            if (auto *listener = qobject_cast<AppLifecycleListener *>(at))
                m_lifecycle = listener->watcher();
        }
        if (m_lifecycle) {
            connect(m_lifecycle, &WindowLifecycleWatcher::stateChanged, this, [this](AppLifecycleState state) {
                GlobalErrorHandler::startGuarded(m_progress->lifecycleChanged(state));
            });
        }
    }
    // The event is only observed here and goes on to its normal handling.
    return QObject::eventFilter(watched, event);
}

ArticleReaderProgressFeature::~ArticleReaderProgressFeature()
{
    if (m_screen)
        m_screen->setSnapshotRecorder({});
    // The snapshot copies what it needs first, so it runs on after the reader is gone.
    GlobalErrorHandler::startGuarded(m_progress->recordReadProgressSnapshot(QStringLiteral("article_reader_dispose")));
}

bool ArticleReaderProgressFeature::canLike() const
{
    return m_bar->isActionStateLoaded();
}

bool ArticleReaderProgressFeature::canSave() const
{
    return m_bar->isActionStateLoaded();
}

bool ArticleReaderProgressFeature::canShare() const
{
    // Sharing is also blocked while an export runs, which is why runExport announces an actions
    // change both before and after its wait.
    return m_bar->isActionStateLoaded() && !m_progress->isExporting();
}

bool ArticleReaderProgressFeature::isExporting() const
{
    return m_progress->isExporting();
}

void ArticleReaderProgressFeature::toggleLike()
{
    GlobalErrorHandler::startGuarded(m_bar->toggleLike());
}

void ArticleReaderProgressFeature::toggleSave()
{
    GlobalErrorHandler::startGuarded(m_bar->toggleSaved());
}

void ArticleReaderProgressFeature::share()
{
    if (!m_screen)
        return;
    ArticleShareSheet *sheet = ArticleShareSheet::open(m_screen->window());
    QPointer self = this;
    // The sheet belongs to the window, not to this object, so the choice may arrive late; the
    // guarded pointer covers that case.
    connect(sheet, &ArticleShareSheet::chosen, this, [self](ArticleShareSheet::Choice choice) {
        if (!self)
            return;
        switch (choice) {
        case ArticleShareSheet::Choice::CopyLink:
            self->m_bar->copyLink();
            break;
        case ArticleShareSheet::Choice::SavePicture:
            GlobalErrorHandler::startGuarded(self->runExport(false));
            break;
        case ArticleShareSheet::Choice::ExportPdf:
            GlobalErrorHandler::startGuarded(self->runExport(true));
            break;
        }
    });
}

QCoro::Task<> ArticleReaderProgressFeature::runExport(bool pdf)
{
    QPointer self = this;
    // The export draws the widget inside the scroll area, so the whole column is handed over
    // rather than the visible viewport. It is set on each run because the screen may have changed
    // its scroll area since the last one.
    if (m_screen && m_screen->contentScroll())
        m_export->setColumn(m_screen->contentScroll()->widget());
    m_export->setPixelRatio(m_screen ? m_screen->devicePixelRatioF() : 1);
    if (m_screen)
        m_screen->state().notifyActionsChanged(); // the share button waits for the export
    QCoro::Task<std::optional<ArticleContentExport::Outcome>> running
        = pdf ? m_export->exportPdf() : m_export->saveArticleScreenshot();
    const std::optional<ArticleContentExport::Outcome> outcome = co_await std::move(running);
    // The screen and this object can both be destroyed during the wait, so no member is touched
    // until the guard has been checked.
    if (!self || !m_screen)
        co_return;
    m_screen->state().notifyActionsChanged();
    // An empty outcome ends silently, with neither a success nor an error message.
    if (outcome)
        showSnack(outcome->message, outcome->isError);
}

void ArticleReaderProgressFeature::showSnack(const QString &text, bool isError)
{
    // A hidden or closed reader shows no message, so a late result is dropped.
    if (!m_screen || !m_screen->isVisible())
        return;
    if (isError)
        showErrorSnackBar(m_screen, text);
    else
        showSuccessSnackBar(m_screen, text);
}

void ArticleReaderProgressFeature::follow()
{
    if (!m_screen)
        return;
    ArticleReaderState &state = m_screen->state();
    if (const DisplaySettings *settings = DisplaySettings::find(m_screen))
        m_progress->setUseZaze(settings->useZaze());
    m_progress->setUserIdentity(ArticleScrollPositionStore::userIdentity(state.currentUser()));
    if (state.isLoading()) {
        // The id is null until a first article has arrived, so beginLoading is called only for a
        // load that follows an earlier article.
        if (!m_loadedArticleId.isNull())
            m_progress->beginLoading();
        return;
    }
    const std::optional<ArticleModel> &article = state.article();
    // Runs on every state change, so the id decides what is new. With "a1" loaded, a refresh of
    // "a1" only reports its segments, while "b2" counts as a fresh article and lets its marks be
    // taken again.
    if (article && article->id != m_loadedArticleId) {
        m_loadedArticleId = article->id;
        m_marksTaken = false;
        m_progress->articleLoaded(*article, state.segments(), state.displaySegments());
    } else if (article) {
        m_progress->segmentsChanged(state.segments(), state.displaySegments());
    }
    // The marks are taken from the state once per article; after that the bar holds them and
    // reports its toggles back. The flag is set before the call so that a state change caused by
    // it cannot hand them over a second time.
    if (state.actionStateLoaded() && !m_marksTaken) {
        m_marksTaken = true;
        m_bar->setActionState(state.isLiked(), state.isSaved());
    }
    bindScroll(m_screen->contentScroll());
    // Restoring needs a bound scroll area, so it waits for a later state change if there is none
    // yet. Remembering the id keeps further changes to the same article from moving the reader
    // back to the stored position.
    if (article && m_boundArea && m_restoredArticleId != article->id) {
        m_restoredArticleId = article->id;
        GlobalErrorHandler::startGuarded(m_progress->restoreInitialScrollPosition(article->id));
    }
}

void ArticleReaderProgressFeature::bindScroll(QScrollArea *area)
{
    // follow calls this on every change, so an unchanged area returns early and keeps its surface
    // and connection.
    if (area == m_boundArea)
        return;
    m_boundArea = area;
    m_surface.reset();
    m_progress->setSurface(nullptr);
    if (!area)
        return;
    m_surface = std::make_unique<ArticleScrollAreaSurface>(area);
    m_progress->setSurface(m_surface.get());
    // The surface is the sender, so replacing it for another area also drops this connection.
    connect(m_surface.get(), &ArticleScrollAreaSurface::scrolled, m_progress.get(),
        &ArticleReadingProgress::handleContentScrollChanged);
}
