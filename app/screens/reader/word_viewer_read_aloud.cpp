/*
 * Ties the reader's speech controller to the screen in both directions. The constructor builds the
 * read-aloud layer, whose buttons and drags start controller tasks, and registers this object as
 * the controller's view together with hooks for sign-in and the demo; the destructor clears that
 * registration. refresh() gathers the reader's state into one set of inputs for the layer. The
 * controller can ask laidOutSegments() where segments lie and have ensureSegmentVisible() scroll
 * to one.
 */
#include "app/screens/reader/word_viewer_read_aloud.h"

#include "app/controllers/navigation/destinations.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/platform/desktop/haptic_feedback.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/theme/display_settings.h"
#include "app/widgets/reader/reader_read_aloud_layer.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "app/widgets/reader/reader_tts_intonation_dialog.h"
#include "app/widgets/reader/reader_tts_voice_picker.h"

#include <QPropertyAnimation>
#include <QScrollBar>
#include <algorithm>

namespace {

QCoro::Task<> signInForReadAloud(QPointer<QWidget> screen, Clock &clock)
{
    if (!screen)
        co_return;
    // Kept in the coroutine's frame, so it lives until the sign-in task has finished.
    const std::unique_ptr<Destinations> destinations = Destinations::on(screen, clock);
    QCoro::Task<std::optional<bool>> signing = destinations->openSignIn();
    co_await std::move(signing);
}

} // namespace

WordViewerReadAloud::WordViewerReadAloud(
    QWidget *screen, WordViewerState &state, ReaderReadingArea *area, Clock &clock, WordViewerReadAloudEngines engines)
    : m_screen(screen)
    , m_state(state)
    , m_area(area)
    , m_clock(clock)
{
    ReaderTtsController &tts = state.tts();
    // The layer's callbacks return nothing, so each task is started on its own through the error
    // handler instead of being awaited.
    const auto run = [](QCoro::Task<> task) { GlobalErrorHandler::startGuarded(std::move(task)); };
    // Filled by position: the order of these lambdas must match the order Actions expects.
    ReaderTtsMiniPlayer::Actions player {
        [&tts, run] { run(tts.skipPrevious()); },
        [&tts, run] { run(tts.togglePlayPause()); },
        [&tts, run] { run(tts.skipNext()); },
        [&tts, run] { run(tts.stop()); },
        [&tts, run] { run(tts.cycleSpeed()); },
        [this, run] { run(showVoicePicker()); },
        [&tts, run] { run(tts.openLoginForTts()); },
        [&tts, run] { run(tts.handlePlayerButtonTap()); },
    };
    m_layer = new ReaderReadAloudLayer(screen, clock, HapticFeedback::platform(),
        {[&tts, run] { run(tts.handlePlayerButtonTap()); }, [&tts, run](QPointF at) { run(tts.saveOrbPosition(at)); },
            [&tts, run](QPointF at) { run(tts.saveDockPosition(at)); }, player});

    ReaderTtsController::Screen hooks;
    hooks.view = this;
    // The sign-in and demo hooks capture the screen weakly, not `this`, as their dialogs can still
    // be pending when the page closes.
    QPointer<QWidget> guarded = screen;
    hooks.openLogin = [guarded, &clock] { return signInForReadAloud(guarded, clock); };
    hooks.ensureRuntime = std::move(engines.ensureRuntime);
    hooks.makeDemoReader = std::move(engines.makeDemoReader);
    hooks.showDemoDialog = [guarded](ReaderReadAloud &demo) { return ReaderTtsIntonationDialog::show(guarded, demo); };
    tts.setScreen(hooks);
}

WordViewerReadAloud::~WordViewerReadAloud()
{
    // The controller holds a plain pointer to this view, so empty hooks replace it before the
    // object is gone.
    m_state.tts().setScreen({});
}

bool WordViewerReadAloud::useZaze() const
{
    const DisplaySettings *settings = m_screen ? DisplaySettings::find(m_screen) : nullptr;
    return settings && settings->useZaze();
}

void WordViewerReadAloud::refresh()
{
    if (!m_screen || !m_area)
        return;
    const ReaderReadAloud *reader = m_state.readAloud();
    const ReadingPlaceController &place = m_state.place();
    const ReaderEditingState &editing = m_state.editing();
    const ReaderReadingArea::Look look = m_area->look();
    ReaderReadAloudLayer::Inputs inputs;
    // While the book loads, the layer is told there is no reader even if one exists.
    inputs.hasReader = reader != nullptr && !m_state.isLoading();
    // Without a reader the state keeps its default value.
    if (reader)
        inputs.state = reader->state();
    inputs.hasSegments = !m_state.segments().isEmpty();
    inputs.bulkDelete = editing.isBulkDeleteMode();
    inputs.exporting = editing.isExportingOrCapturing();
    inputs.controlsShown = m_state.showControls();
    inputs.pageMode = place.isBookPageTurnMode();
    inputs.pageCount = int(place.bookPages().size());
    inputs.pendingEdits = editing.hasPendingChanges();
    inputs.canEdit = editing.canEdit();
    inputs.orbPosition = place.ttsOrbPosition();
    inputs.dockPosition = place.ttsDockPosition();
    inputs.look = {look.palette.paper, look.settings.isDarkMode, useZaze()};
    m_layer->update(inputs);
}

QCoro::Task<> WordViewerReadAloud::showVoicePicker()
{
    // The page may close while the sheet is open, so this is checked after the wait, before any
    // member is used.
    QPointer<WordViewerReadAloud> self = this;
    ReaderReadAloud *reader = m_state.readAloud();
    if (!reader || !m_screen || !m_area)
        co_return;
    // A copy, so the speakers and the index used after the wait are the ones the sheet showed,
    // whatever the reader does meanwhile.
    const ZelmoraTtsReaderState state = reader->state();
    const ReaderReadingArea::Look look = m_area->look();
    const QColor text = look.settings.isDarkMode ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37);
    QCoro::Task<ReaderTtsVoicePicker::Choice> picking
        = ReaderTtsVoicePicker::open(m_screen, state.speakers, state.selectedVoiceIndex, reader->punctuationProsody(),
            {look.settings.isDarkMode, look.palette.paper, text, useZaze()});
    const ReaderTtsVoicePicker::Choice choice = co_await std::move(picking);
    if (!self)
        co_return;
    ReaderTtsController &tts = m_state.tts();
    using Kind = ReaderTtsVoicePicker::Choice::Kind;
    // Any other kind of choice ends here without touching the controller.
    if (choice.kind == Kind::Voice) {
        QCoro::Task<> selecting = tts.selectVoice(choice.index);
        co_await std::move(selecting);
    } else if (choice.kind == Kind::Rhythm) {
        // The voice selected when the sheet opened.
        QCoro::Task<> listening = tts.listenToTtsPunctuation(state.speakers.value(state.selectedVoiceIndex));
        co_await std::move(listening);
    }
}

double WordViewerReadAloud::screenHeight() const
{
    return m_screen ? double(m_screen->height()) : 0.0;
}

QMarginsF WordViewerReadAloud::safeInsets() const
{
    return {}; // a desktop window has no notch or system bars over it
}

QList<ReaderTtsView::SegmentBox> WordViewerReadAloud::laidOutSegments() const
{
    QList<SegmentBox> boxes;
    ReaderScrollList *list = m_area ? m_area->scrollList() : nullptr;
    // A hidden list has no useful positions, so the result is empty.
    if (!list || !m_screen || !list->isVisible())
        return boxes;
    for (int position = 0; position < list->count(); ++position) {
        // Only rows that are built and have a height are reported, so positions in the result may
        // have gaps.
        const QWidget *item = list->builtItem(position);
        if (!item || item->height() <= 0)
            continue;
        // Measured from the top of the screen widget, not the list's content: a row 100 px high
        // that starts 30 px above the screen's top gives -30 to 70.
        const double top = item->mapTo(m_screen.data(), QPoint(0, 0)).y();
        boxes.append({position, top, top + item->height()});
    }
    return boxes;
}

bool WordViewerReadAloud::ensureSegmentVisible(
    int position, double alignment, std::chrono::milliseconds duration, Curve curve)
{
    ReaderScrollList *list = m_area ? m_area->scrollList() : nullptr;
    // A row that is not built cannot be scrolled to here; false tells the caller that nothing was
    // started.
    if (!list || !list->builtItem(position))
        return false;
    QScrollBar *bar = list->verticalScrollBar();
    // Alignment is the share of the viewport left above the segment. With offset 2000, alignment
    // 0.25 and a viewport 800 high, the target is 2000 - 200 = 1800; a bar whose maximum is 1500
    // stops at 1500.
    const int target = std::clamp(
        int(list->offsetOf(position) - alignment * list->viewport()->height()), bar->minimum(), bar->maximum());
    // No start value is set, so the scroll begins at the bar's current position. The list is the
    // parent, so the animation cannot outlive it, and it deletes itself once stopped.
    auto *animation = new QPropertyAnimation(bar, "value", list);
    animation->setDuration(int(duration.count()));
    animation->setEndValue(target);
    animation->setEasingCurve(curve == Curve::EaseInOutCubic ? QEasingCurve::InOutCubic : QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // True means the scroll has started, not that it has arrived.
    return true;
}
