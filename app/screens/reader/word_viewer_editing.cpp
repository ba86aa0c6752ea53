/*
 * Connects the book-editing controller to the reader's widgets. The constructor looks for that
 * controller behind the state's editing interface; without one no bars are created, and refresh(),
 * place() and the destructor do nothing. With one, attach() hands it callbacks that read and
 * change the reader's segments and show dialogs and messages, and the destructor detaches it. In
 * the other direction, refresh() copies the controller's state into the submit button and the
 * bulk-delete bar, then place() stacks them.
 */
#include "app/screens/reader/word_viewer_editing.h"

#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/reader/word_viewer_state.h"
#include "app/controllers/settings_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/theme/display_settings.h"
#include "app/widgets/book_editing/book_edit_bars.h"
#include "app/widgets/book_editing/book_edit_dialogs.h"
#include "app/widgets/book_editing/book_inline_segment_editor.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_search_panel.h"

#include <QGuiApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

QColor colourOf(BookEditingController::MessageKind kind)
{
    switch (kind) {
    case BookEditingController::MessageKind::Success:
        return QColor(0x43, 0xA0, 0x47);
    case BookEditingController::MessageKind::Warning:
        return QColor(0xFF, 0x98, 0x00);
    case BookEditingController::MessageKind::Error:
        return QColor(0xF4, 0x43, 0x36);
    case BookEditingController::MessageKind::Plain:
        break;
    }
    // Plain messages end here, as would a value outside the enum.
    return QColor(0x32, 0x32, 0x32);
}

// Stands in for the insert dialog when no opener is set: the hook must return a task, so this one
// finishes at once with nothing inserted.
QCoro::Task<std::optional<MediaInsertResult>> noReaderMediaInserted()
{
    co_return std::nullopt;
}

} // namespace

BookEditingController *WordViewerEditing::controllerOf(ReaderEditingState &editing)
{
    return dynamic_cast<BookEditingController *>(&editing);
}

// An editing controller is asked for the exports it holds; otherwise the editing state may itself
// be the export controller. The result is null when neither holds.
BookExportController *WordViewerEditing::exportsOf(ReaderEditingState &editing)
{
    if (auto *controller = controllerOf(editing))
        return controller->exports();
    return dynamic_cast<BookExportController *>(&editing);
}

WordViewerEditing::WordViewerEditing(
    QWidget *screen, WordViewerState &state, ReaderReadingArea *area, ReaderSearchPanel *search)
    : m_screen(screen)
    , m_state(state)
    , m_area(area)
    , m_search(search)
    , m_controller(controllerOf(state.editing()))
{
    if (!m_controller)
        return;
    // The lambdas below copy this pointer instead of capturing `this`, so they do not depend on
    // this object, only on the controller being alive when a button is pressed.
    BookEditingController *controller = m_controller;
    m_submit
        = new BookSubmitButton([controller] { GlobalErrorHandler::startGuarded(controller->submitChanges()); }, screen);
    m_bulkBar = new BookBulkDeleteBar([controller] { controller->exitBulkDeleteMode(); },
        [controller] { GlobalErrorHandler::startGuarded(controller->confirmBulkDelete()); }, screen);
    // Both stay hidden until refresh() finds a reason to show them.
    m_submit->hide();
    m_bulkBar->hide();
    search->setReplaceTools({
        [controller] { return controller->canEdit(); },
        [controller](QString text) { controller->setReplaceText(std::move(text)); },
        [controller](BookSearchResult hit) {
            GlobalErrorHandler::startGuarded(controller->replaceSearchResult(std::move(hit)));
        },
    });
    attach();
}

WordViewerEditing::~WordViewerEditing()
{
    // The hooks hold plain pointers to the state, the reading area and the search panel, so the
    // controller is detached before this object goes.
    if (m_controller)
        m_controller->detach();
}

void WordViewerEditing::attach()
{
    // No hook captures `this`. The screen is held weakly because it may close while a dialog or
    // message is pending; the state, area and search panel are plain pointers and must be valid
    // whenever a hook runs.
    QPointer<QWidget> self = m_screen;
    WordViewerState *state = &m_state;
    ReaderReadingArea *area = m_area;
    ReaderSearchPanel *search = m_search;
    // The hook shares the opener's storage rather than copying the opener, so one set by
    // setMediaInsertOpener() after this call is still found.
    std::shared_ptr<MediaInsertOpener> openMediaInsert = m_openMediaInsert;
    m_controller->attach(BookEditingController::Reader {
        .book = [state] { return state->book(); },
        .segments = [state]() -> QList<Segment> & { return state->editableSegments(); },
        .segmentMaps = [state]() -> std::vector<ordered_json> & { return state->editableSegmentMaps(); },
        .documentRoot = [state]() -> const ordered_json & { return state->documentRoot(); },
        .contentLoaded = [state] { return state->isContentLoaded(); },
        .bookDirectory = [state] { return state->bookDirectoryPath(); },
        .useZaze =
            [self] {
                // Without a screen or display settings the answer is false.
                const DisplaySettings *settings = self ? DisplaySettings::find(self) : nullptr;
                return settings && settings->useZaze();
            },
        .segmentsChanged = [state] { state->onSegmentsEdited(); },
        .saveSegmentsToFile = [state] { return state->saveSegmentsToFile(); },
        .searchAgain =
            [state, search] {
                // The text is read at the time of the call, so the search repeats with whatever
                // the field holds then.
                const QString query = search->queryField()->text();
                return state->search().perform(query, true);
            },
        .setSearchHit = [state](std::optional<int> position) { state->setSearchHitPosition(position); },
        .visibleSegmentPositions = [area] { return area->visibleSegmentPositions(); },
        .shiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); },
        .showMessage =
            [self](QString text, BookEditingController::MessageKind kind,
                std::optional<std::chrono::milliseconds> duration) {
                if (!self)
                    return;
                // Warning and Error share one icon and differ only in colour.
                const auto icon = kind == BookEditingController::MessageKind::Success
                    ? SnackBarContent::Icon::CheckCircle
                    : (kind == BookEditingController::MessageKind::Plain ? SnackBarContent::Icon::InfoOutline
                                                                         : SnackBarContent::Icon::ErrorOutline);
                // A message without a duration of its own stays for 4 seconds.
                SnackBarHost::of(self)->enqueue(
                    {text, icon, colourOf(kind), duration.value_or(std::chrono::milliseconds(4000))});
            },
        .confirm =
            [self](BookEditingController::ConfirmRequest request) {
                return BookEditDialogs::confirm(self, request.title, request.text, request.no, request.yes);
            },
        .exitDialog = [self] { return BookEditDialogs::showExitDialog(self); },
        .mediaInsertDialog =
            [self, openMediaInsert](BookEditingController::TokenResolver token) {
                // Tested at each request, since the opener may be set or cleared after attaching.
                if (!*openMediaInsert)
                    return noReaderMediaInserted();
                MediaInsertOptions options;
                options.tokenResolver = std::move(token);
                return (*openMediaInsert)(self, std::move(options));
            },
        .focusEditor =
            [area] {
                // The editor is looked up by object name on each call rather than kept, and
                // nothing happens while the area has none.
                if (auto *editor = area->findChild<BookInlineSegmentEditor *>(u"book-inline-editor"_s))
                    editor->focusField();
            },
        .changed = [state] { state->notifyChanged(); },
        .context = [self]() -> QWidget * { return self; },
    });
}

void WordViewerEditing::refresh()
{
    if (!m_controller)
        return;
    const bool canEdit = m_controller->canEdit();
    m_submit->setVisible(canEdit && m_controller->hasPendingChanges());
    m_submit->setSubmitting(m_controller->isSubmitting());
    m_bulkBar->setVisible(canEdit && m_controller->isBulkDeleteMode());
    m_bulkBar->setSelectedCount(int(m_controller->bulkSelection().size()));
    // Comes after the visibility changes because place() skips hidden bars and closes the gap they
    // would leave. It reuses the last rectangle given, so a state change needs no new geometry.
    place(m_placedIn);
}

void WordViewerEditing::place(const QRect &area)
{
    if (!m_controller)
        return;
    // Remembered before anything is laid out, so a later refresh() can place a bar that is hidden
    // now.
    m_placedIn = area;
    const int width = std::max(0, area.width() - 24);
    // The bars stack upwards from here. In an 800 by 600 area at the origin, the width is 776 and
    // bottom is 599 - 10 = 589; a bulk bar 56 high goes at y 533 and moves bottom to 525, so a
    // submit button 48 high goes at y 477, leaving 8 px between them.
    int bottom = area.bottom() - 10;
    // isVisible() is also false while the screen itself is hidden, so a bar gets its geometry only
    // from a call made when the screen is shown.
    if (m_bulkBar->isVisible()) {
        const int height = m_bulkBar->sizeHint().height();
        m_bulkBar->setGeometry(area.left() + 12, bottom - height, width, height);
        m_bulkBar->raise();
        bottom -= height + 8;
    }
    if (m_submit->isVisible()) {
        const int height = m_submit->sizeHint().height();
        m_submit->setGeometry(area.left() + 12, bottom - height, width, height);
        m_submit->raise();
    }
}
