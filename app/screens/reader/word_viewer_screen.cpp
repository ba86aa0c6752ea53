/*
 * Builds the reader's widgets for one book and keeps them in step with the state object that holds
 * the rules. The constructor makes the layers, wires their buttons to the state, and hands the
 * state a set of callbacks. A change reported through those callbacks runs refresh, which reads
 * the state again, updates the widgets and ends in placeLayers. In the other direction, an event
 * filter on the application turns keys, mouse and touch into calls on the state. Showing the
 * screen binds the window lifecycle and the pop guard, then queues start, which begins the loads.
 * The destructor takes this apart in a fixed order, because widgets and helpers refer to the
 * state.
 */
#include "app/screens/reader/word_viewer_screen.h"

#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/reader/reader_scroll_port.h"
#include "app/controllers/settings_controller.h"
#include "app/models/book_editing/book_editing_texts.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/screens/reader/reader_page_capture_surface.h"
#include "app/screens/reader/word_viewer_editing.h"
#include "app/screens/reader/word_viewer_read_aloud.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_panel_layout.h"
#include "app/services/reader/reader_texts.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/storage/kv_store.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/book_editing/document_export_dialog.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/bookmark_dialog.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/reader_book_area.h"
#include "app/widgets/reader/reader_bookmarks_panel.h"
#include "app/widgets/reader/reader_contents_panel.h"
#include "app/widgets/reader/reader_page_dock.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "app/widgets/reader/reader_search_panel.h"
#include "app/widgets/reader/reader_shell_background.h"
#include "app/widgets/reader/reader_top_bar.h"
#include "app/widgets/settings/settings_dialog.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A key without a case here becomes Other and is still passed on, so the state decides alone
// whether a key is used.
WordViewerState::PageKey pageKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return WordViewerState::PageKey::Left;
    case Qt::Key_Right:
        return WordViewerState::PageKey::Right;
    case Qt::Key_PageDown:
        return WordViewerState::PageKey::PageDown;
    case Qt::Key_PageUp:
        return WordViewerState::PageKey::PageUp;
    case Qt::Key_Space:
        return WordViewerState::PageKey::Space;
    default:
        return WordViewerState::PageKey::Other;
    }
}

// A null widget gives false, since qobject_cast passes null through, so the result of focusWidget
// can go in unchecked.
bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Null both for a null widget and when the settings found are not a SettingsController. Callers
// then use a font size of 18 and a line height of 1.6, or do nothing.
SettingsController *readerSettings(const QWidget *widget)
{
    return widget ? qobject_cast<SettingsController *>(DisplaySettings::find(widget)) : nullptr;
}

} // namespace

// The reading area's scroll bar as the reading-place logic sees it.
class WordViewerScreen::ScrollPort : public ReaderScrollPort {
public:
    explicit ScrollPort(QScrollArea *area)
        : m_area(area)
    {
    }
    // Gives nothing while the list is hidden, as it is when the stack shows the loading label, so
    // no position is read from a list that is not on screen. Otherwise the maximum is the furthest
    // offset, not the content's height: a value of 300, a maximum of 1200 and a viewport of 600
    // describe content 1800 high.
    std::optional<ReaderScrollMetrics> metrics() const override
    {
        if (!m_area || !m_area->isVisible())
            return std::nullopt;
        const QScrollBar *bar = m_area->verticalScrollBar();
        return ReaderScrollMetrics {double(bar->value()), double(bar->maximum()), double(m_area->viewport()->height())};
    }
    // The fraction is cut off, so 120.9 becomes 120, and the scroll bar itself holds the value
    // within its range.
    void jumpTo(double offset) override { m_area->verticalScrollBar()->setValue(int(offset)); }
    void animateTo(double offset, std::chrono::milliseconds duration) override
    {
        // With no start value set, the animation begins from wherever the bar stands. Each step
        // changes the bar's value and so reaches onScroll just as a drag does. The list is the
        // parent, so an animation still running goes with it.
        auto *animation = new QPropertyAnimation(m_area->verticalScrollBar(), "value", m_area);
        animation->setDuration(int(duration.count()));
        animation->setEndValue(int(offset));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

private:
    QPointer<QScrollArea> m_area;
};

// Members initialise in the order the header declares them, not the order written here. m_pages
// must stay declared before m_loading, which takes it as its parent. The book is copied into the
// state rather than moved, because its title is read again afterwards.
WordViewerScreen::WordViewerScreen(BookModel book, Clock &clock, WordViewerState::Dependencies dependencies,
    WordViewerReadAloudEngines engines, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_state(std::make_unique<WordViewerState>(book, std::move(dependencies)))
    , m_background(new ReaderShellBackground(this))
    , m_topBar(nullptr)
    , m_dock(nullptr)
    , m_contentsPanel(nullptr)
    , m_bookmarksPanel(nullptr)
    , m_searchPanel(nullptr)
    , m_pages(new QStackedWidget(this))
    , m_loading(new QLabel(ReaderTexts::loading, m_pages))
    , m_area(nullptr)
    , m_bookTitle(book.title)
{
    setObjectName(u"wordViewerScreen"_s);
    // The button callbacks below capture this reference without a guard. That holds because the
    // destructor deletes the child widgets while the state still exists.
    WordViewerState &state = *m_state;
    m_topBar = new ReaderTopBar(book.title,
        {
            [&state] { GlobalErrorHandler::startGuarded(state.handleExitRequest()); },
            [this] { openSettings(); },
            [&state](bool pageMode) { state.setBookPageTurnMode(pageMode); },
            [&state] { state.toggleContentsPanel(); },
            [&state] { state.saveBookmark(); },
            [&state] { state.toggleBookmarksPanel(); },
            [&state] { state.toggleSearchPanel(); },
            [&state] {
                // The exports are looked up at each click instead of being kept, and a null result
                // makes the button do nothing.
                if (auto *exports = WordViewerEditing::exportsOf(state.editing()))
                    GlobalErrorHandler::startGuarded(exports->startBookPdfExport());
            },
            [&state] {
                if (auto *exports = WordViewerEditing::exportsOf(state.editing()))
                    GlobalErrorHandler::startGuarded(exports->startBookDocxExport());
            },
            [this] { savePageImage(); },
        },
        this);
    m_dock = new ReaderPageDock({
                                    [&state] { state.pageTurnController().previousPage(); },
                                    [&state] { state.pageTurnController().nextPage(); },
                                    [&state](double value) { state.onDockSliderMoved(value); },
                                    [&state](double value) { state.onDockSliderReleased(value); },
                                },
        this);
    m_contentsPanel = new ReaderContentsPanel([&state](const ReaderTocEntry &entry) { state.scrollToTocEntry(entry); },
        [&state] { state.closeContentsPanel(); }, this);
    m_searchPanel = new ReaderSearchPanel(state, this);
    m_bookmarksPanel
        = new ReaderBookmarksPanel([&state](const BookmarkModel &bookmark) { state.openBookmark(bookmark); },
            [&state] { state.closeBookmarksPanel(); }, this);

    m_loading->setObjectName(u"reader-loading"_s);
    m_loading->setAlignment(Qt::AlignCenter);
    m_area = new ReaderReadingArea(*m_state, {clock, QtAudioPlayer::factory(clock)}, m_pages);
    // Must be set before the event filter is installed: the filter compares the watched object
    // with this list's viewport, and events can arrive while the constructor is still running.
    m_scroll = m_area->scrollList();
    // Qt delivers touch events only to widgets that ask for them. Without this the viewport would
    // get mouse events made from the touches, which eventFilter ignores.
    m_scroll->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // One filter over the program sees the page keys wherever the focus is, and the reading area's pointers.
    qApp->installEventFilter(this);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_area);
    // Bottom to top: backdrop, content, bar, dock, then the panels (raised in placeLayers).
    m_background->lower();
    m_pages->raise();
    m_topBar->raise();
    m_dock->raise();

    // The state gets only a bare pointer to this port, so the screen owns it and the destructor
    // clears the pointer before the port goes.
    m_scrollPort = std::make_unique<ScrollPort>(m_scroll);
    m_readAloud = std::make_unique<WordViewerReadAloud>(this, *m_state, m_area, clock, std::move(engines));
    m_editing = std::make_unique<WordViewerEditing>(this, *m_state, m_area, m_searchPanel);
    m_state->place().setScrollPort(m_scrollPort.get());
    // The state may call back after an asynchronous step, so each callback checks this pointer
    // first. With the screen gone an action does nothing and a question gets a neutral answer,
    // such as a width of 0 or false for canPop.
    QPointer<WordViewerScreen> self = this;
    m_state->setView(WordViewerState::View {
        .changed =
            [self] {
                if (self)
                    self->refresh();
            },
        .showError =
            [self](QString text) {
                if (self)
                    self->showBar(text, QColor(0xF4, 0x43, 0x36), std::chrono::seconds(5));
            },
        .showNotice =
            [self](QString text) {
                if (self)
                    self->showBar(text, QColor(0xFF, 0x98, 0x00), std::chrono::seconds(4));
            },
        .canPop = [self] { return self && Navigator::of(self) != nullptr; },
        .pop =
            [self] {
                if (self)
                    Navigator::closePage(self);
            },
        .rightToLeft =
            [self] {
                const DisplaySettings *settings = self ? DisplaySettings::find(self) : nullptr;
                return settings && settings->useZaze(); // Zaze reads right to left
            },
        .screenWidth = [self] { return self ? double(self->width()) : 0.0; },
        .typography =
            [self] {
                const SettingsController *settings = readerSettings(self);
                return settings ? std::pair {settings->fontSize(), settings->lineHeight()} : std::pair {18.0, 1.6};
            },
        .revealSegment
        = [self](int position,
              std::function<void()> done) { return self && self->revealSegment(position, std::move(done)); },
        .showBookmarkDialog =
            [self](double position, std::function<void(QList<BookmarkModel>)> saved) {
                if (self)
                    self->showBookmarkDialog(position, std::move(saved));
            },
        .segmentChanged =
            [self](int position) {
                if (self)
                    self->m_area->refreshSegment(position);
            },
    });
    // Fires for each change of the value, whether from a drag, jumpTo or an animation, so the
    // reading place follows all of them through one path.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_state->place().onScroll(); });
    attachExports();
    // Has to come after the read-aloud and editing helpers are made, since refresh calls both
    // without a null check.
    refresh();
}

namespace {

// Keeps the surface alive for the whole capture.
QCoro::Task<> savePageImageWith(
    BookExportController *exports, std::shared_ptr<ReaderPageCaptureSurface> surface, bool pageMode, QColor background)
{
    // The export receives the surface by reference and does not own it. The shared pointer is a
    // parameter taken by value, so it lives in this coroutine's frame until the awaited task ends,
    // long after savePageImage has returned.
    QCoro::Task<> saving = exports->saveWordPageScreenshot(*surface, pageMode, background);
    co_await std::move(saving);
}

} // namespace

void WordViewerScreen::savePageImage()
{
    // Stops without a message when there are no exports, when one is already running, or while the
    // book loads, so a second click cannot start a capture beside the first.
    auto *exports = WordViewerEditing::exportsOf(m_state->editing());
    if (!exports || exports->isAnyExportInProgress() || m_state->isLoading())
        return;
    const bool pageMode = m_state->place().isBookPageTurnMode();
    // Stays null in scroll mode, and in page mode if the area has no book area; the surface then
    // has just the scroll list to work with.
    QWidget *page = pageMode && m_area->bookArea() ? m_area->bookArea()->book() : nullptr;
    auto surface = std::make_shared<ReaderPageCaptureSurface>(m_scroll, page);
    GlobalErrorHandler::startGuarded(savePageImageWith(exports, surface, pageMode, m_area->look().palette.paper));
}

void WordViewerScreen::attachExports()
{
    // Null means there is nothing to attach to, and the export buttons stay without effect.
    auto *exports = WordViewerEditing::exportsOf(m_state->editing());
    if (!exports)
        return;
    QPointer<WordViewerScreen> self = this;
    // The callbacks that read the book capture this bare pointer and may run only while the state
    // lives. Those that touch the screen go through the guarded pointer, since an export can
    // finish after the screen has closed.
    WordViewerState *state = m_state.get();
    exports->attach(BookExportController::Reader {
        .book = [state] { return state->book(); },
        .segments = [state] { return state->segments(); },
        .typography =
            [self] {
                const SettingsController *settings = readerSettings(self);
                return settings ? std::pair {settings->fontSize(), settings->lineHeight()} : std::pair {18.0, 1.6};
            },
        .useZaze =
            [self] {
                const DisplaySettings *settings = self ? DisplaySettings::find(self) : nullptr;
                return settings && settings->useZaze();
            },
        .zazeTransform = [](const QString &text) { return ReaderZazeMemo::convertUncached(text); },
        .imageFiles = [state] { return state->imageFiles(); },
        .bookDirectory = [state] { return state->bookDirectoryPath(); },
        .showOptionsDialog =
            [self](DocumentExportOptions remembered, bool useZaze) {
                return showDocumentExportDialog(self, remembered, useZaze, BookEditingTexts::pdfExport,
                    BookEditingTexts::pdfExport, MaterialIcons::pictureAsPdf);
            },
        .showDocxOptionsDialog =
            [self](DocumentExportOptions remembered, bool useZaze) {
                return showDocumentExportDialog(self, remembered, useZaze, BookEditingTexts::docxExport,
                    BookEditingTexts::docxExport, MaterialIcons::article);
            },
        .showMessage =
            [self](QString text, bool error) {
                // Red marks a failure and green any other message; both stay for four seconds.
                if (self)
                    self->showBar(
                        text, error ? QColor(0xF4, 0x43, 0x36) : QColor(0x43, 0xA0, 0x47), std::chrono::seconds(4));
            },
        .changed =
            [self] {
                if (self)
                    self->refresh();
            },
        .context = [self]() -> QWidget * { return self; },
    });
}

WordViewerScreen::~WordViewerScreen()
{
    // The filter goes first, because deleting the widgets below sends events that would otherwise
    // come back into a half-destroyed screen.
    qApp->removeEventFilter(this);
    // Both helpers were built on the state and the reading area, so they are dropped while those
    // still exist. Left to the member destructors, they would go after the area had been deleted.
    m_editing.reset();
    m_readAloud.reset();
    // The reading place outlives the port, since the port is destroyed before the state, so its
    // pointer is cleared here.
    m_state->place().setScrollPort(nullptr);
    m_state->dispose();
    // The widgets hold the state (the page-turn view detaches from its controller as it goes): they go before it.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void WordViewerScreen::start()
{
    // showEvent queues a start each time the screen is shown, and start is public as well. The
    // flag makes repeats harmless: the loads begin once and the settings are connected once.
    if (m_started)
        return;
    m_started = true;
    if (SettingsController *settings = readerSettings(this)) {
        // Connected before the remote refresh starts, so values the refresh brings in reach the
        // state as an ordinary settings change. The refresh is not awaited, and the state starts
        // without it.
        connect(settings, &DisplaySettings::changed, this, [this] { m_state->onSettingsChanged(); });
        GlobalErrorHandler::startGuarded(settings->refreshFromRemotePreferences());
    }
    m_state->start();
}

void WordViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The listener is sought among the parents at show time, because the screen can be constructed
    // without a parent. If none is found the flag stays false and the next show tries again.
    if (!m_lifecycleBound) {
        // The desktop's lifecycle: focus moving to another window is not leaving the reader; hiding, minimising
        // and a locked session are.
        for (QWidget *at = parentWidget(); at != nullptr && !m_lifecycleBound; at = at->parentWidget()) {
            if (auto *listener = qobject_cast<AppLifecycleListener *>(at)) {
                m_lifecycleBound = true;
                connect(listener->watcher(), &WindowLifecycleWatcher::stateChanged, this, [this](AppLifecycleState s) {
                    // Reduces the lifecycle to in front or not. Going from Resumed to Inactive
                    // gives true both times and returns below; the first state outside these two
                    // gives false and is passed on once, however many more such states follow.
                    // m_inFront starts true, so an opening Resumed is not reported.
                    const bool inFront = s == AppLifecycleState::Resumed || s == AppLifecycleState::Inactive;
                    if (inFront == m_inFront)
                        return; // focus moving between windows changes nothing
                    m_inFront = inFront;
                    m_state->setInFront(inFront);
                });
            }
        }
    }
    if (!m_guarded) {
        if (Navigator *navigator = Navigator::of(this)) {
            m_guarded = true;
            QPointer<WordViewerScreen> self = this;
            // The navigator asks this before it closes the page. The answer is read before
            // onPopAttempt, so nothing the state does in response can alter the outcome of this
            // attempt. The state is told in both cases, refused or allowed. With the screen gone
            // there is nothing to protect, and the pop goes ahead.
            navigator->setPopGuard(this, [self] {
                if (!self)
                    return true;
                const bool allowed = !self->m_state->shouldBlockBackPop();
                self->m_state->onPopAttempt(allowed);
                return allowed;
            });
            navigator->setUnsavedWork(this, Navigator::unsavedWorkOf(this));
        }
    }
    // After the first frame.
    QPointer<WordViewerScreen> self = this;
    // Even a zero delay lets showEvent return before the loads begin. The guard covers a screen
    // deleted in between.
    m_startTimer = m_clock.singleShot(std::chrono::milliseconds(0), [self] {
        if (self)
            self->start();
    });
}

// Asks the same question as the pop guard, so closing the window and going back agree on what
// counts as unsaved.
bool WordViewerScreen::holdsUnsavedWork() const
{
    return m_state->shouldBlockBackPop();
}

QCoro::Task<bool> WordViewerScreen::askBeforeLeaving()
{
    return m_state->leaveAfterAsking();
}

bool WordViewerScreen::takesKeysFrom(const QObject *receiver) const
{
    // The filter sees a key first on its way to the native window object, which is not a widget,
    // and again at the focused widget. Refusing the first keeps one press from turning two pages.
    if (!receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    // isAncestorOf counts only widgets in the same window. A dialog parented to this screen is a
    // window of its own, so its keys are not taken.
    if (widget == this || isAncestorOf(widget))
        return true;
    return widget == window() && QApplication::focusWidget() == nullptr;
}

bool WordViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only keys meant for the reader: sent to it (or to its window while nothing has the focus), with no dialog
    // over it. A non-modal dialog or an overlay with the focus keeps its keys.
    if (event->type() == QEvent::KeyPress && isVisible() && !Navigator::isPopped(this)
        && !QApplication::activeModalWidget() && takesKeysFrom(watched)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key with a modifier passes by, which leaves Alt+Left for going back. For a plain key
        // the state also learns whether it is repeating and whether a text field has the focus.
        // Returning true swallows the key; when the state declines it, it travels on to its
        // receiver, so typing still works.
        if (key->modifiers() == Qt::NoModifier
            && m_state->handleHardwareKey(
                pageKeyOf(key->key()), true, key->isAutoRepeat(), isTextField(QApplication::focusWidget())))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    // The filter is installed on the application and sees events for its other objects too. From
    // here on only the reading list's viewport matters.
    if (watched != m_scroll->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Presses that Qt makes out of touches are skipped, because the touch cases below already
        // report those fingers.
        if (mouse->button() == Qt::LeftButton && mouse->source() == Qt::MouseEventNotSynthesized) {
            // Kept in global coordinates, so the distance measured at release does not depend on
            // the widget. The state gets the same point in the screen's coordinates.
            m_pressAt = mouse->globalPosition();
            m_state->handlePointerDown(kMousePointer, mapFromGlobal(mouse->globalPosition()));
        }
        // Breaking out instead of returning true lets the list receive the press as well.
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->source() == Qt::MouseEventNotSynthesized) {
            // A tap is a release closer to the press than the drag distance, counted as horizontal
            // plus vertical travel. With a distance of 10, moving 4 across and 3 down gives 7 and
            // is a tap; 6 across and 4 down gives 10 and is not.
            const bool tap
                = (mouse->globalPosition() - m_pressAt).manhattanLength() < QApplication::startDragDistance();
            // The pointer is released before the tap is reported, so the state no longer counts it
            // as down when it handles the tap.
            m_state->handlePointerUp(kMousePointer, mapFromGlobal(mouse->globalPosition()));
            if (tap)
                m_state->handleContentTap();
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Touch points are tracked apart, so that two fingers never read as a swipe and three open the media
        // dialog for an editor.
        const QList<QEventPoint> &points = static_cast<QTouchEvent *>(event)->points();
        for (const QEventPoint &point : points) {
            const QPointF at = mapFromGlobal(point.globalPosition());
            // Only points that have just gone down or up are reported; moving and resting ones
            // match neither branch. The shift by one turns a finger with id 0 into pointer 1,
            // clear of the mouse, and has to be the same for press, release and cancel.
            if (point.state() == QEventPoint::Pressed) {
                m_state->handlePointerDown(point.id() + 1, at);
            } else if (point.state() == QEventPoint::Released) {
                m_state->handlePointerUp(point.id() + 1, at);
                const double travel = (point.globalPosition() - point.globalPressPosition()).manhattanLength();
                // The event lists all the fingers it carries, so one lifted while another still
                // rests on the screen does not count as a tap.
                if (points.size() == 1 && travel < QApplication::startDragDistance())
                    m_state->handleContentTap();
            }
        }
        // Accepting the begin event is what makes Qt send the later updates and the end to the
        // same widget. Returning true keeps the list from handling the touch too.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        for (const QEventPoint &point : static_cast<QTouchEvent *>(event)->points())
            m_state->handlePointerCancel(point.id() + 1);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Can run at any time and as often as needed, since it sets the widgets from the state's present
// values and not from what changed. Both the state and the exports call it through their changed
// callbacks.
void WordViewerScreen::refresh()
{
    WordViewerState &state = *m_state;
    const DisplaySettings *settings = DisplaySettings::find(this);
    const Qt::LayoutDirection direction = settings && settings->useZaze() ? Qt::RightToLeft : Qt::LeftToRight;
    for (QWidget *layer :
        std::initializer_list<QWidget *> {m_topBar, m_dock, m_contentsPanel, m_bookmarksPanel, m_searchPanel})
        layer->setLayoutDirection(direction);
    m_pages->setCurrentWidget(state.isLoading() ? static_cast<QWidget *>(m_loading) : m_area);
    // While loading, the area is left alone. Afterwards it is refreshed before its look is read
    // below, so the background takes the palette the area now uses.
    if (!state.isLoading())
        m_area->refresh();
    m_background->setPalette(m_area->look().palette);

    const ReaderPanels &panels = state.panels();
    // The page dock needs a loaded book as well as visible controls; the top bar shows on the
    // controls alone, so it can be used during loading.
    const bool controls = state.showControls() && !state.isLoading();
    m_topBar->setVisible(state.showControls());
    const BookExportController *exports = WordViewerEditing::exportsOf(state.editing());
    m_topBar->setLook({state.place().isBookPageTurnMode(), panels.contents, panels.bookmarks, panels.search,
        state.editing().canEdit(), state.editing().isAdmin(), exports && exports->isExportingPdf(),
        exports && exports->isExportingDocx(), exports && exports->isSavingPageImage(),
        state.editing().isExportingOrCapturing()});
    // Empty when the dock should not show and also when the state has no model for it. Either way
    // it is hidden, but it is still told to refresh.
    const std::optional<ReaderPageDockModel> dock = state.showsPageDock() ? state.pageDock() : std::nullopt;
    m_dock->setVisible(controls && dock.has_value());
    if (dock)
        m_dock->setModel(*dock);
    else
        m_dock->refresh();
    // A panel's content is built from the state only while it is open.
    m_contentsPanel->setVisible(panels.contents);
    if (panels.contents)
        m_contentsPanel->setEntries(state.tocEntries());
    m_bookmarksPanel->setVisible(panels.bookmarks);
    if (panels.bookmarks)
        m_bookmarksPanel->setBookmarks(state.bookmarks());
    m_searchPanel->setVisible(panels.search);
    if (panels.search)
        m_searchPanel->refresh();
    // The orb and the dock rise over the page dock; the editing bars over them; the panels over all.
    m_readAloud->refresh();
    m_editing->refresh();
    // Comes last because the heights depend on the content just set, and because it raises the
    // panels again over whatever the two helpers placed.
    placeLayers();
}

void WordViewerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void WordViewerScreen::placeLayers()
{
    const QRect area = rect();
    m_background->setGeometry(area);
    const bool pageMode = m_state->place().isBookPageTurnMode();
    // An 800 by 600 screen leaves the pages 488 high in scroll mode (600 - 112) and 412 in page
    // mode (another 76 off).
    m_pages->setGeometry(area.adjusted(0, kTopBarSpace, 0, pageMode ? -kPageDockSpace : 0));
    // The helper exists only from late in the constructor until early in the destructor, hence the
    // check. It is placed before the panels are raised, so they end up over its bars.
    if (m_editing)
        m_editing->place(area);
    const int barWidth = std::max(0, area.width() - 16);
    // heightForWidth gives -1 for a widget whose height does not depend on its width, and the size
    // hint serves then. The cap of 104 with the top at 4 ends the bar at 108 at the latest, 4
    // above the pages.
    m_topBar->setGeometry(8, 4, barWidth,
        std::min(kTopBarSpace - 8,
            m_topBar->heightForWidth(barWidth) > 0 ? m_topBar->heightForWidth(barWidth)
                                                   : m_topBar->sizeHint().height()));
    // The dock: 12 from both sides, 10 above the bottom, at most 500 wide and centred.
    const int dockWidth = std::min(ReaderPageDock::kMaxWidth, std::max(0, area.width() - 24));
    const int dockHeight = m_dock->sizeHint().height();
    // With a limit of 500, a screen 800 wide gives a dock of 500 at x 150, and one 400 wide gives
    // 376 at x 12.
    m_dock->setGeometry((area.width() - dockWidth) / 2, area.height() - 10 - dockHeight, dockWidth, dockHeight);
    const double width = area.width();
    // Fixes a panel to the right edge and measures its height at the width it will really have.
    // Each call also raises its panel, so the order of the calls below is the stacking order.
    const auto hang = [&](QWidget *panel, double panelWidth) {
        const int w = int(panelWidth);
        const int h = panel->heightForWidth(w) > 0 ? panel->heightForWidth(w) : panel->sizeHint().height();
        panel->setGeometry(area.width() - ReaderPanelLayout::kRightInset - w, ReaderPanelLayout::kTopOffset, w, h);
        panel->raise();
    };
    // Bottom to top as the screen stacks them: bookmarks, search, contents.
    hang(m_bookmarksPanel, ReaderPanelLayout::bookmarksWidth(width));
    // The wider search panel of editors comes with the replace tools, which the editing tools add.
    m_searchPanel->fitTo(width);
    // Measured after fitTo, so the height belongs to the panel as fitted to this screen, with the
    // replace tools counted in the width when they show.
    hang(m_searchPanel, ReaderSearchPanel::panelWidth(width, m_searchPanel->showsReplaceTools()));
    hang(m_contentsPanel, ReaderPanelLayout::contentsWidth(width));
}

void WordViewerScreen::openSettings()
{
    SettingsController *settings = readerSettings(this);
    if (!settings)
        return;
    QPointer<WordViewerScreen> self = this;
    // The dialog reports a new page mode later, through a callback, so the screen is checked again
    // at that moment.
    SettingsDialog::show(this, *settings, m_state->place().isBookPageTurnMode(), [self](bool pageMode) {
        if (self)
            self->m_state->setBookPageTurnMode(pageMode);
    });
}

bool WordViewerScreen::revealSegment(int position, std::function<void()> done)
{
    ReaderScrollList *list = m_area->scrollList();
    // False tells the caller that nothing will scroll and that done will not be called: the list
    // is hidden, as in page mode, or the segment's row has not been built.
    if (!list || !list->isVisible() || !list->builtItem(position))
        return false;
    QScrollBar *bar = list->verticalScrollBar();
    // Puts the segment's top 15% down the viewport. At offset 1000 in a viewport 600 high the
    // target is 1000 - 90 = 910. Near the start, offset 50 would give -40 and becomes 0; near the
    // end the bar's maximum is the limit.
    const int target = std::clamp(list->offsetOf(position) - int(list->viewport()->height() * 0.15), 0, bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", list);
    animation->setDuration(350);
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<WordViewerScreen> self = this;
    // Qt sends finished when the animation reaches its end. If the list is deleted on the way,
    // done is not called.
    connect(animation, &QPropertyAnimation::finished, this, [self, done = std::move(done)] {
        if (self && done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void WordViewerScreen::showBookmarkDialog(double position, std::function<void(QList<BookmarkModel>)> saved)
{
    std::shared_ptr<KvStore> store = m_state->store();
    BookBookmarks::StoreSource source;
    // The dialog asks for its store through a coroutine, so the store already open is wrapped in
    // one that returns it at once. The captured shared pointer keeps it alive. Without a store the
    // source stays empty.
    if (store)
        source = [store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; };
    auto *dialog = new BookmarkDialog(
        m_state->book(), position,
        [saved = std::move(saved)](const QList<BookmarkModel> &bookmarks) { saved(bookmarks); }, source, this);
    dialog->setObjectName(u"reader-bookmark-dialog"_s);
    // Shown without blocking, the dialog has no owner waiting for it, so it deletes itself on
    // closing and reports through the saved callback.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Being modal also makes eventFilter leave the page keys alone while the dialog is open.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// The icon is the same for each kind of message, so the colour is what tells an error, a notice
// and an export message apart. The bar is queued with the host found for this screen.
void WordViewerScreen::showBar(const QString &text, QColor colour, std::chrono::seconds duration)
{
    SnackBarHost::of(this)->enqueue({text, SnackBarContent::Icon::ErrorOutline, colour, duration});
}
