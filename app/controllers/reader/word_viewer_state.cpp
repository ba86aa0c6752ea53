/*
 * Runs the reader for one book: it loads the content, passes narration, read-aloud, touches and
 * keys to the parts that act on them, and has the reading place saved. The constructor builds the
 * parts and joins them by callbacks, start() begins the loads and listeners, and dispose() ends
 * them, called by the destructor if it has not run yet. Changes reach the screen through the
 * optional m_view hooks. Coroutines that need members after a wait copy the shared m_alive flag
 * first and test it afterwards, because the reader may be gone by then; m_disposed guards direct
 * calls.
 */
#include "app/controllers/reader/word_viewer_state.h"

#include "app/controllers/reader/reader_tts_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_narration.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/services/reader/reader_texts.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/services/reader/reading_place_services.h"
#include "app/utils/async/clock.h"

#include <QDebug>

// The parts keep references to one another, so they are built in order of need: editing state and
// session, then the place, then the bookmarks, read-aloud controller and mode switch that use it.
// The narration and read-aloud engines are reached through callbacks, because start() creates them
// later and they may stay null.
WordViewerState::WordViewerState(BookModel book, Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_alive(std::make_shared<bool>(true))
    , m_loader(std::make_shared<ReaderContentLoader>(m_deps.content))
{
    // Later code uses the editing state without a null check, so a missing one is replaced before
    // any part takes a reference to it.
    if (!m_deps.editing)
        m_deps.editing = std::make_shared<ReaderEditingState>();
    m_session = std::make_unique<ReadingSession>(m_deps.clock, [this] {
        if (!m_disposed)
            startSave(); // the session reached 60 s: the save hands it to reminders
    });
    // The mounted check holds the shared flag itself, so it can be asked without touching this
    // object. The content check also requires that no load is running, so a reload closes it while
    // old segments are still in place.
    m_place = std::make_unique<ReadingPlaceController>(std::move(book),
        ReadingPlaceController::Dependencies {m_deps.clock, m_deps.store, m_deps.services, *m_session, *m_deps.editing,
            [alive = m_alive] { return *alive; }, [this] { return m_contentLoaded && !m_loading; },
            m_deps.currentOwnerId, [this] { return typography(); }});
    m_bookmarks = std::make_unique<ReaderBookmarkList>(
        ReaderBookmarkList::Dependencies {m_deps.store, m_deps.services, *m_place, m_panels,
            [this]() -> const QList<Segment> & { return m_segments; }, m_alive, [this] { return m_disposed; },
            [this] {
                if (m_view.changed)
                    m_view.changed();
            },
            [this] { changed(); },
            [this](double position, std::function<void(QList<BookmarkModel>)> saved) {
                // False reports that no dialog was opened, as the view has set no hook for one.
                if (!m_view.showBookmarkDialog)
                    return false;
                m_view.showBookmarkDialog(position, std::move(saved));
                return true;
            }});
    m_tts = std::make_unique<ReaderTtsController>(ReaderTtsController::Dependencies {m_deps.clock, m_deps.store,
        *m_place, m_pageTurnController, [this]() -> const QList<Segment> & { return m_segments; },
        [this] { return !m_disposed; }, [this] { return m_readAloud.get(); }, [this] { return m_narration.get(); },
        [this] { return m_narrationPlaying; }, [this] { return m_ttsActiveSegmentPosition; },
        [this] {
            if (!m_disposed && m_view.changed)
                m_view.changed();
        },
        [this] { return loadUserStatus(); }});
    // The mode switch's read-aloud steps: a turn without a curl to the page being read, and the scroll to the
    // spoken segment once the list is laid out.
    m_modeSwitch = std::make_unique<ReaderModeSwitch>(ReaderModeSwitch::Dependencies {m_deps.clock, m_deps.store,
        *m_place, m_pagination, [this]() -> const QList<Segment> & { return m_segments; },
        [this] { return m_disposed; },
        [this] { return m_readAloud && m_readAloud->state().isActive() ? m_ttsActiveSegmentPosition : std::nullopt; },
        [this] { startSave(); }, [this] { m_sliderBookPage.reset(); }, [this] { changed(); }});
    // The first hook drops the position it receives, because m_tts can ask for the spoken segment
    // through its own callback.
    m_modeSwitch->setReadAloud({[this](int) { m_tts->followSpokenPageAfterSwitch(); },
        [this](int position) { m_tts->syncScrollToSpokenSegmentAfterSwitch(position); }});
    m_zazeMemo = std::make_shared<ReaderZazeMemo>();
    m_search = std::make_unique<BookSearch>(m_panels,
        BookSearch::Sources {[this]() -> const QList<Segment> & { return m_segments; },
            [this] { return activeTextTransform(); },
            [this] {
                if (!m_disposed && m_view.changed)
                    m_view.changed();
            },
            [this](int position) { m_place->followSegment(m_segments, position); }, m_zazeMemo});
}

QString WordViewerState::convertToZazeCached(const QString &text) const
{
    return m_zazeMemo->convert(text);
}

BookSearch::TextTransform WordViewerState::zazeTransform() const
{
    // Captures the memo instead of this object, so the transform stays usable by whoever holds it
    // after the reader has gone.
    return [memo = m_zazeMemo](const QString &text) { return memo->convert(text); };
}

BookSearch::TextTransform WordViewerState::activeTextTransform() const
{
    // An empty function stands for no conversion, also when the view has not set the hook.
    if (!m_view.rightToLeft || !m_view.rightToLeft())
        return {}; // right to left exactly while the Zaze script is on
    return zazeTransform();
}

QString WordViewerState::segmentDisplayText(const Segment &segment) const
{
    const QString plain = ReaderSegmentText::plainText(segment);
    return m_view.rightToLeft && m_view.rightToLeft() ? m_zazeMemo->convert(plain) : plain;
}

WordViewerState::~WordViewerState()
{
    // Closing here still finds all the parts alive, since members are destroyed only after this
    // body has run.
    if (!m_disposed)
        dispose();
}

// The view's values win over those of the dependencies, and font size 18 with line height 1.6 is
// the last resort, so the estimates and the pagination have numbers even without a view.
std::pair<double, double> WordViewerState::typography() const
{
    if (m_view.typography)
        return m_view.typography();
    if (m_deps.typography)
        return m_deps.typography();
    return {18.0, 1.6};
}

// Runs once; a second call or a call after closing does nothing. Both engines are created before
// the content load begins, and each may be missing, so the rest of the code checks them for null.
// The subscriptions are kept as members for dispose() to cancel.
void WordViewerState::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_deps.services->trackBookOpen(book());
    GlobalErrorHandler::startGuarded(loadReadingHistoryOwner());
    if (m_deps.onSessionRevoked)
        m_revocations = m_deps.onSessionRevoked([this] { onSessionRevoked(); });
    if (m_deps.makeNarration)
        m_narration = m_deps.makeNarration(book().id);
    if (m_deps.makeReadAloud)
        m_readAloud = m_deps.makeReadAloud(book().id);
    if (m_readAloud)
        m_readAloudChanges = m_readAloud->onChanged([this] { onReadAloudChanged(); });
    // Started together: the bookmarks and the listeners may be ready before or after the content.
    GlobalErrorHandler::startGuarded(loadBookContent());
    GlobalErrorHandler::startGuarded(m_bookmarks->load());
    setupAudioListeners();
}

void WordViewerState::setupAudioListeners()
{
    if (!m_narration)
        return;
    // The playing flag must be current before a highlight arrives, because onNarrationHighlight
    // moves the page only while it is set. Each value is stored before the view is told.
    m_narrationPlayingState = m_narration->onPlayingState([this](bool playing) {
        setNarrationPlaying(playing);
        if (m_view.changed)
            m_view.changed();
    });
    m_narrationHighlights = m_narration->onHighlight([this](std::optional<qint64> index) {
        onNarrationHighlight(index);
        if (m_view.changed)
            m_view.changed();
    });
}

void WordViewerState::onReadAloudChanged()
{
    if (m_disposed || !m_readAloud)
        return;
    // The engine's position as of its last notification; code that needs activity asks the engine.
    const std::optional<int> previous = m_ttsActiveSegmentPosition;
    m_ttsActiveSegmentPosition = m_readAloud->state().activeSegmentPosition;
    if (m_view.changed)
        m_view.changed();
    // Comes last, when the new position is already stored and can be asked for; the old one is
    // passed along so that the two can be compared.
    m_tts->onReaderChanged(previous);
}

void WordViewerState::onSettingsChanged()
{
    if (m_disposed)
        return;
    GlobalErrorHandler::startGuarded(m_search->refreshIfNeeded()); // the results follow the script
    if (m_view.changed)
        m_view.changed();
}

// Becoming a guest comes first, so an owner load still waiting finds the guest flag when it
// resumes and sets nobody. The book stays open: only the user, the editing rights tied to the
// user, the search and the sound are ended.
void WordViewerState::onSessionRevoked()
{
    if (m_disposed)
        return;
    m_place->becomeGuest();
    m_currentUser.reset();
    m_deps.editing->dropUser();
    m_search->dismissForRevokedSession();
    if (m_view.changed)
        m_view.changed();
    // A toggle would start a narration that is standing still, so it is called only while one
    // plays.
    if (m_narrationPlaying && m_narration)
        GlobalErrorHandler::startGuarded(m_narration->togglePlayback());
    if (m_readAloud)
        GlobalErrorHandler::startGuarded(m_readAloud->stop());
}

QCoro::Task<> WordViewerState::loadReadingHistoryOwner()
{
    if (!m_deps.loadOwnerId)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> loading = m_deps.loadOwnerId();
    std::optional<QString> owner = co_await std::move(loading);
    if (!*alive || m_place->isGuest() || m_place->readingHistoryOwnerId())
        co_return; // a revoked session, or an owner already set, keeps what it has
    m_currentUser = owner;
    m_place->setLoadedOwner(owner);
}

// Unlike loadReadingHistoryOwner(), this refreshes m_currentUser on each call, also when the
// history owner is already known. An empty answer clears the user.
QCoro::Task<> WordViewerState::loadUserStatus()
{
    if (!m_deps.loadOwnerId)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> loading = m_deps.loadOwnerId();
    std::optional<QString> user = co_await std::move(loading);
    if (!*alive || m_disposed)
        co_return;
    m_currentUser = user;
    m_place->setLoadedOwner(user); // only where no owner was set and the session was not revoked
    if (m_view.changed)
        m_view.changed();
}

// Waits twice: first for the saved place, then for the content, so the mode and the offset are
// known before the segments arrive. Until the outcome is applied, m_loading holds back page keys
// and keeps the place controller's content check false. After each wait the flag is tested before
// any member is used.
QCoro::Task<> WordViewerState::loadBookContent()
{
    std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<ReaderContentLoader> loader = m_loader; // outlives a screen closed meanwhile
    m_place->beginLoad();
    m_contentLoaded = false;
    m_session->setContentLoaded(false);
    m_loading = true;
    if (m_view.changed)
        m_view.changed();

    QCoro::Task<> placing = m_place->loadReadingProgress();
    co_await std::move(placing);
    if (!*alive)
        co_return;
    QCoro::Task<ReaderContent> loading = loader->load(book(), [alive] { return *alive; });
    ReaderContent content = co_await std::move(loading);
    if (!*alive)
        co_return;

    m_bookDirectoryPath = content.bookDirectoryPath;
    // Only Loaded sets m_contentLoaded. The other outcomes, apart from Abandoned, still clear
    // m_loading and tell the view, so the screen stops waiting, and then return before indexing,
    // search and pictures.
    switch (content.outcome) {
    case ReaderContent::Outcome::Abandoned:
        co_return;
    case ReaderContent::Outcome::NoSupportFolder:
        break;
    case ReaderContent::Outcome::Failed:
        if (m_view.showError)
            m_view.showError(ReaderTexts::readErrorPrefix + content.error);
        break;
    case ReaderContent::Outcome::Broken:
        // The placeholder paragraph is shown, never saved as a reading place.
        m_segments = content.document.segments;
        // Nothing of an earlier document may remain behind the placeholder, or its maps could be
        // saved and its index could lead highlights to the wrong paragraph.
        m_segmentMaps.clear();
        m_segmentIndex.clear();
        break;
    case ReaderContent::Outcome::Loaded:
        m_documentRoot = std::move(content.document.root);
        m_segmentMaps = std::move(content.document.segmentMaps);
        m_underlineSaves.reset();
        m_segments = std::move(content.document.segments);
        m_contentLoaded = true;
        m_panels.contents = false; // its headings were of the content before
        // Before the screen shows the segments: their pictures come from the book's folder.
        m_imageFiles = m_deps.makeImageFiles ? m_deps.makeImageFiles(book().id, m_bookDirectoryPath) : nullptr;
        m_session->setContentLoaded(true);
        m_session->start();
        break;
    }
    m_loading = false;
    if (m_view.changed)
        m_view.changed();
    if (!m_contentLoaded)
        co_return;

    m_segmentIndex.rebuild(m_segments);
    GlobalErrorHandler::startGuarded(m_search->prepare());
    qDebug().noquote() << "Reader:" << m_segments.size() << "segments,"
                       << ReaderImagePreloader::imageSegments(m_segments).size() << "pictures";
    if (m_imageFiles) {
        GlobalErrorHandler::startGuarded(
            ReaderImagePreloader::preload(m_deps.clock, ReaderImagePreloader::over(m_imageFiles), m_segments));
    }
    // Scroll mode has to restore its offset from here. Page mode gets its place from the
    // pagination, which needs the size of a layout first.
    if (!m_place->isBookPageTurnMode())
        m_place->restoreBookScrollPosition();
}

void WordViewerState::setInFront(bool inFront)
{
    m_session->setInFront(inFront);
    if (inFront) {
        m_session->start(true);
        return;
    }
    // The session is paused before the save, so the time read so far is settled when the save
    // looks at it. The delayed scroll save is dropped because the forced one covers the same
    // place.
    m_session->pause();
    m_place->cancelScrollSave();
    startSave();
}

// Forces the save and does not wait for it. popWordViewer() awaits its save instead, since the
// screen must not go before that one has run.
void WordViewerState::startSave()
{
    GlobalErrorHandler::startGuarded(m_place->saveReadingProgress(true));
}

// A reader without editing rights is never held back. An editor is held by a running submit, by
// changes not yet submitted or by an unsaved draft.
bool WordViewerState::shouldBlockBackPop() const
{
    const ReaderEditingState &editing = *m_deps.editing;
    if (!editing.canEdit())
        return false;
    return editing.isSubmitting() || editing.hasPendingChanges() || editing.hasUnsavedDraft();
}

// A pop that was held back leads to the exit questions, which may pop by themselves. That later
// pop comes back here with m_exitPopped set and is passed over once, so the place is not saved
// twice; any other completed pop is saved here.
void WordViewerState::onPopAttempt(bool didPop)
{
    if (!didPop) {
        GlobalErrorHandler::startGuarded(handleExitRequest());
        return;
    }
    if (m_exitPopped) {
        m_exitPopped = false; // the exit has saved already
        return;
    }
    startSave();
}

QCoro::Task<> WordViewerState::handleExitRequest()
{
    QCoro::Task<bool> leaving = leaveAfterAsking();
    co_await std::move(leaving);
}

// True means the reader went on to leave. False means it stays: already closed, a submit running,
// the dialog cancelled, or a draft or changes still left after trying to save them. Discard skips
// both saving steps and leaves at once.
QCoro::Task<bool> WordViewerState::leaveAfterAsking()
{
    if (m_disposed)
        co_return false;
    std::shared_ptr<bool> alive = m_alive;
    // A second owner of the editing state, so it survives the waits below even if the reader is
    // destroyed during one of them.
    std::shared_ptr<ReaderEditingState> editing = m_deps.editing;
    if (editing->canEdit()) {
        if (editing->isSubmitting()) {
            if (m_view.showNotice)
                m_view.showNotice(ReaderTexts::submitInProgress);
            co_return false;
        }
        if (editing->hasPendingChanges() || editing->hasUnsavedDraft()) {
            QCoro::Task<WordExitAction> asking = editing->showExitSaveDialog();
            const WordExitAction action = co_await std::move(asking);
            if (!*alive || action == WordExitAction::Cancel)
                co_return false;
            if (action != WordExitAction::Discard) {
                // The draft goes first, because saving it may itself create a pending change,
                // which the submit below then includes.
                if (editing->hasUnsavedDraft()) {
                    QCoro::Task<> saving = editing->saveEditingSegment();
                    co_await std::move(saving);
                    // A draft that is still there was not saved, so the reader stays open and the
                    // text is not lost.
                    if (!*alive || editing->hasUnsavedDraft())
                        co_return false;
                }
                if (editing->hasPendingChanges()) {
                    QCoro::Task<> submitting = editing->submitChanges();
                    co_await std::move(submitting);
                    if (!*alive || editing->hasPendingChanges() || editing->isSubmitting())
                        co_return false; // a failed submit keeps the editor here
                }
            }
        }
    }
    QCoro::Task<> leaving = popWordViewer();
    co_await std::move(leaving);
    co_return true;
}

QCoro::Task<> WordViewerState::popWordViewer()
{
    if (m_disposed)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    // Set before the wait, so it is already in place when m_view.pop leads back into
    // onPopAttempt().
    m_exitPopped = true;
    QCoro::Task<> saving = m_place->saveReadingProgress(true);
    co_await std::move(saving);
    if (*alive && m_view.pop)
        m_view.pop();
}

void WordViewerState::handleContentTap()
{
    // Narration hears of every tap, also one that then opens the media dialog. Only a tap the
    // editing state does not use shows or hides the controls.
    if (m_narration)
        GlobalErrorHandler::startGuarded(m_narration->handleTextTap());
    if (m_deps.editing->registerTapForMediaDialog())
        return; // an editor's third tap opened the media dialog
    m_showControls = !m_showControls;
    if (m_view.changed)
        m_view.changed();
}

void WordViewerState::handlePointerDown(int pointer, QPointF position)
{
    m_touch.down(pointer, position, m_deps.clock.steadyMicros());
    // The multi-touch mark is taken only for an editor, since the right is checked first. The tap
    // counter starts over so that the touches of this gesture do not count towards the dialog's
    // tap series as well.
    if (m_deps.editing->canEdit() && m_touch.takeMultiTouch()) {
        m_deps.editing->resetMediaTapCounter();
        m_deps.editing->openMediaInsertDialog();
    }
}

bool WordViewerState::handleHardwareKey(PageKey key, bool press, bool autoRepeat, bool textFieldFocused)
{
    // Holding a key turns one page; keys go to text fields and the editing tools first.
    if (m_disposed || !press || autoRepeat || !m_place->isBookPageTurnMode() || m_loading || textFieldFocused)
        return false;
    if (m_deps.editing->isBulkDeleteMode() || m_deps.editing->isEditingInline() || m_panels.search)
        return false;
    // Left and Right follow the direction of the script: in right-to-left text Left goes forward
    // and Right goes back. Page Down, Page Up and Space mean the same in both.
    const bool rightToLeft = m_view.rightToLeft && m_view.rightToLeft();
    bool forward = false;
    switch (key) {
    case PageKey::Right:
        forward = !rightToLeft;
        break;
    case PageKey::Left:
        forward = rightToLeft;
        break;
    case PageKey::PageDown:
    case PageKey::Space:
        forward = true;
        break;
    case PageKey::PageUp:
        forward = false;
        break;
    case PageKey::Other:
        return false;
    }
    // Handled only when a turn started, so a key that turns nothing passes on.
    return forward ? m_pageTurnController.nextPage() : m_pageTurnController.previousPage();
}

void WordViewerState::handlePointerUp(int pointer, QPointF position)
{
    // The tracker is told of the lifted pointer before the closed check, so its entry is ended
    // either way. A pointer without a recorded start gives nothing to measure.
    const std::optional<ReaderTouchTracker::Start> start = m_touch.up(pointer);
    if (!start || m_disposed)
        return;
    const QPointF downPosition = start->position;
    // A hook the view has not set counts as not able to pop, left to right, or a width of zero.
    const ReaderBackSwipe swipe {m_place->isBookPageTurnMode(), m_view.canPop ? m_view.canPop() : false,
        m_view.rightToLeft ? m_view.rightToLeft() : false, m_view.screenWidth ? m_view.screenWidth() : 0.0};
    // Whole milliseconds, cut off and not rounded: 250900 microseconds become 250.
    const auto duration = std::chrono::milliseconds((m_deps.clock.steadyMicros() - start->atMicros) / 1000);
    if (swipe.shouldTrigger(position - downPosition, downPosition, duration))
        GlobalErrorHandler::startGuarded(handleExitRequest());
}

void WordViewerState::onNarrationHighlight(std::optional<qint64> index)
{
    // Stored before the checks, so the highlight, or its removal, is known even while nothing
    // plays; only following it needs playback.
    m_narrationHighlightIndex = index;
    if (m_disposed || !index || !m_narrationPlaying)
        return;
    const int position
        = ReaderSegmentIndex::findHighlightedSegmentPosition(m_segmentIndex, m_segments, m_narrationHighlightIndex);
    qDebug() << "Reader: narration highlight" << *index << "at segment" << position;
    m_place->followSegment(m_segments, position);
}

void WordViewerState::setNarrationPlaying(bool playing)
{
    m_narrationPlaying = playing;
}

// Setting m_disposed first silences the callbacks that test it, and a second call returns at once.
// The shared flag turns false only at the very end, because the place controller's mounted check
// returns it and the saves started here should still find the screen shown as they begin.
void WordViewerState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_session->dispose();
    m_revocations.cancel();
    m_place->cancelTimers();
    m_tts->cancelPendingFollow();
    m_modeSwitch->cancel();
    // The last spoken position wins, otherwise the one loaded earlier is written again. With
    // neither, nothing is written, because passing an empty position would remove the stored one.
    const std::optional<int> spoken
        = m_ttsActiveSegmentPosition ? m_ttsActiveSegmentPosition : m_place->ttsSavedSegmentPosition();
    if (spoken)
        GlobalErrorHandler::startGuarded(m_place->persistTtsSegmentPosition(spoken));
    startSave();
    m_place->setSuppressScrollTracking(false); // a placing cut short by the closing ends here
    // Cancelled before the narration is disposed, so whatever it reports while shutting down no
    // longer arrives here. Read-aloud below follows the same order.
    m_narrationPlayingState.cancel();
    m_narrationHighlights.cancel();
    if (m_narration)
        GlobalErrorHandler::startGuarded(m_narration->dispose()); // closes its streams
    m_readAloudChanges.cancel();
    if (m_readAloud)
        m_readAloud->dispose();
    *m_alive = false;
}
