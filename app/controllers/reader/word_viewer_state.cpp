#include "app/controllers/reader/word_viewer_state.h"

#include "app/platform/clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_texts.h"

#include <QDebug>

WordViewerState::WordViewerState(BookModel book, Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_alive(std::make_shared<bool>(true))
    , m_loader(std::make_shared<ReaderContentLoader>(m_deps.content))
{
    if (!m_deps.editing)
        m_deps.editing = std::make_shared<ReaderEditingState>();
    m_session = std::make_unique<ReadingSession>(m_deps.clock, [this] {
        if (!m_disposed)
            startSave(); // the session reached 60 s: the save hands it to reminders
    });
    m_place = std::make_unique<ReadingPlaceController>(std::move(book),
        ReadingPlaceController::Dependencies {m_deps.clock, m_deps.store, m_deps.services, *m_session, *m_deps.editing,
            [alive = m_alive] { return *alive; }, [this] { return m_contentLoaded && !m_loading; },
            m_deps.currentOwnerId, m_deps.typography});
}

WordViewerState::~WordViewerState()
{
    if (!m_disposed)
        dispose();
}

void WordViewerState::start()
{
    GlobalErrorHandler::startGuarded(loadReadingHistoryOwner());
    GlobalErrorHandler::startGuarded(loadBookContent());
}

QCoro::Task<> WordViewerState::loadReadingHistoryOwner()
{
    if (!m_deps.loadOwnerId)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> loading = m_deps.loadOwnerId();
    std::optional<QString> owner = co_await std::move(loading);
    if (!*alive)
        co_return;
    m_currentUser = owner;
    m_place->setLoadedOwner(owner);
}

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
    QCoro::Task<ReaderContent> loading = loader->load(book().id, [alive] { return *alive; });
    ReaderContent content = co_await std::move(loading);
    if (!*alive)
        co_return;

    m_bookDirectoryPath = content.bookDirectoryPath;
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
        m_segmentMaps.clear();
        m_segmentIndex.clear();
        break;
    case ReaderContent::Outcome::Loaded:
        m_documentRoot = std::move(content.document.root);
        m_segmentMaps = std::move(content.document.segmentMaps);
        m_segments = std::move(content.document.segments);
        m_contentLoaded = true;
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
    qDebug().noquote() << "Reader:" << m_segments.size() << "segments,"
                       << ReaderImagePreloader::imageSegments(m_segments).size() << "pictures";
    if (m_deps.makeImageDownloader) {
        GlobalErrorHandler::startGuarded(ReaderImagePreloader::preload(
            m_deps.clock, m_deps.makeImageDownloader(book().id, m_bookDirectoryPath), m_segments));
    }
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
    m_session->pause();
    m_place->cancelScrollSave();
    startSave();
}

void WordViewerState::startSave()
{
    GlobalErrorHandler::startGuarded(m_place->saveReadingProgress(true));
}

bool WordViewerState::shouldBlockBackPop() const
{
    const ReaderEditingState &editing = *m_deps.editing;
    if (!editing.canEdit())
        return false;
    return editing.isSubmitting() || editing.hasPendingChanges() || editing.hasUnsavedDraft();
}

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
    if (m_disposed)
        co_return;
    const ReaderEditingState &editing = *m_deps.editing;
    if (editing.canEdit() && editing.isSubmitting()) {
        if (m_view.showNotice)
            m_view.showNotice(ReaderTexts::submitInProgress);
        co_return;
    }
    QCoro::Task<> leaving = popWordViewer();
    co_await std::move(leaving);
}

QCoro::Task<> WordViewerState::popWordViewer()
{
    if (m_disposed)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    m_exitPopped = true;
    QCoro::Task<> saving = m_place->saveReadingProgress(true);
    co_await std::move(saving);
    if (*alive && m_view.pop)
        m_view.pop();
}

void WordViewerState::handleContentTap()
{
    m_showControls = !m_showControls;
    if (m_view.changed)
        m_view.changed();
}

void WordViewerState::handlePointerDown(int pointer, QPointF position)
{
    m_activePointers.insert(pointer);
    m_pointerDownPositions.insert(pointer, position);
    m_pointerDownTimes.insert(pointer, m_deps.clock.steadyMicros());
    if (m_activePointers.size() > 1)
        m_touchHadSeveralPointers = true;
    if (m_deps.editing->canEdit() && !m_multiTouchHandled && m_activePointers.size() > 2)
        m_multiTouchHandled = true; // the media dialog of the editing tools opens here once they exist
}

void WordViewerState::handlePointerUp(int pointer, QPointF position)
{
    const bool onlyPointer = m_activePointers.size() == 1 && m_activePointers.contains(pointer);
    const bool recorded = m_pointerDownTimes.contains(pointer) && m_pointerDownPositions.contains(pointer);
    const qint64 downAt = m_pointerDownTimes.value(pointer);
    const QPointF downPosition = m_pointerDownPositions.value(pointer);
    const bool severalPointers = m_touchHadSeveralPointers;
    handlePointerCancel(pointer);
    if (!onlyPointer || severalPointers || !recorded || m_disposed)
        return;
    const ReaderBackSwipe swipe {m_place->isBookPageTurnMode(), m_view.canPop ? m_view.canPop() : false,
        m_view.rightToLeft ? m_view.rightToLeft() : false, m_view.screenWidth ? m_view.screenWidth() : 0.0};
    const auto duration = std::chrono::milliseconds((m_deps.clock.steadyMicros() - downAt) / 1000);
    if (swipe.shouldTrigger(position - downPosition, downPosition, duration))
        GlobalErrorHandler::startGuarded(handleExitRequest());
}

void WordViewerState::handlePointerCancel(int pointer)
{
    m_activePointers.remove(pointer);
    m_pointerDownPositions.remove(pointer);
    m_pointerDownTimes.remove(pointer);
    if (m_activePointers.isEmpty()) {
        m_multiTouchHandled = false;
        m_touchHadSeveralPointers = false;
    }
}

void WordViewerState::onNarrationHighlight(std::optional<qint64> index)
{
    m_narrationHighlightIndex = index;
    if (!index || !m_narrationPlaying)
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

void WordViewerState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_session->dispose();
    m_place->cancelTimers();
    const std::optional<int> spoken
        = m_ttsActiveSegmentPosition ? m_ttsActiveSegmentPosition : m_place->ttsSavedSegmentPosition();
    if (spoken)
        GlobalErrorHandler::startGuarded(m_place->persistTtsSegmentPosition(spoken));
    startSave();
    *m_alive = false;
}
