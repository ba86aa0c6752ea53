/*
 * Chooses the widget for a segment, wraps it in the editing tools that apply, and puts the result
 * in a ReaderSegmentView with its marks and tap handlers. build decides in a fixed order: content
 * by editing state and kind, then the bulk selector around it, then the handlers. The factory only
 * reads its inputs, so a changed state shows once the view is built again. The handlers hold a
 * plain pointer to the editing state, which must outlive the views.
 */
#include "app/widgets/reader/reader_segment_factory.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/services/reader/reader_segment_actions.h"
#include "app/widgets/book_editing/book_inline_segment_editor.h"
#include "app/widgets/book_editing/book_segment_decorations.h"
#include "app/widgets/books/book_image.h"
#include "app/widgets/reader/reader_segment_view.h"
#include "app/widgets/segments/shared_segment_renderer.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

ReaderSegmentFactory::ReaderSegmentFactory(Inputs inputs)
    : m_inputs(std::move(inputs))
{
}

SharedSegmentOptions ReaderSegmentFactory::rendererOptions() const
{
    SharedSegmentOptions options;
    options.render = m_inputs.render;
    options.render.flatRendering = m_inputs.pdfExport;
    options.imageAlignment = Qt::AlignHCenter;
    options.imageMaxHeightFactor = 0.42;
    options.imageBorderRadius = 14;
    return options;
}

// Three outcomes: a placeholder for a blank path, the shared renderer when the picture files or
// the clock are not given, else a BookImage centred in a holder.
QWidget *ReaderSegmentFactory::buildImage(const Segment &segment) const
{
    const QString path = segment.imagePath().value_or(QString()).trimmed();
    if (path.isEmpty()) {
        // Nothing to show, but the long press still answers.
        auto *empty = new QWidget;
        empty->setObjectName(u"reader-image-empty"_s);
        // One pixel high rather than none, so the view keeps an area.
        empty->setFixedHeight(1);
        return empty;
    }
    if (!m_inputs.imageFiles || !m_inputs.clock)
        return new SharedSegmentRenderer(segment, rendererOptions(), m_inputs.media);
    BookImageLayout layout;
    layout.maxWidth = m_inputs.contentWidth;
    // Only a picture with neither size given is capped in height: a screen of 800 allows 320. One
    // given size is enough to lift the cap, while the width limit stays.
    if (!segment.displayWidth() && !segment.displayHeight())
        layout.maxHeight = m_inputs.screenHeight * 0.4;
    layout.width = segment.displayWidth();
    layout.height = segment.displayHeight();
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *image = new BookImage(path, *m_inputs.imageFiles, layout, true, *m_inputs.clock, holder);
    image->setObjectName(u"reader-book-image"_s);
    row->addWidget(image, 0, Qt::AlignHCenter);
    return holder;
}

// Needs the editing state to be set; build checks that before calling. Each change of text goes
// straight into the state's draft, so a rebuilt editor starts from what was typed.
QWidget *ReaderSegmentFactory::buildInlineEditor() const
{
    ReaderEditingState *editing = m_inputs.editing;
    BookInlineSegmentEditor::Look look;
    look.fontSize = m_inputs.render.settings.fontSize;
    look.lineHeight = m_inputs.render.settings.lineHeight;
    look.text = m_inputs.render.settings.textColor;
    look.rightToLeft = m_inputs.render.textDirection == Qt::RightToLeft;
    return new BookInlineSegmentEditor(editing->editingDraft(), look,
        {[editing](QString text) { editing->setEditingDraft(std::move(text)); },
            [editing] { editing->cancelEditingSegment(); },
            [editing] { GlobalErrorHandler::startGuarded(editing->saveEditingSegment()); }});
}

ReaderSegmentView *ReaderSegmentFactory::build(const Segment &segment, int position) const
{
    const bool pdf = m_inputs.pdfExport;
    // Dropping the state here turns off the inline editor, bulk selection, image overlay and
    // double taps together for an export.
    ReaderEditingState *editing = pdf ? nullptr : m_inputs.editing;
    const bool bulk = editing && editing->isBulkDeleteMode();
    const QString base = segment.baseType();
    // Kinds that the inline text editor can take. Pictures are left out here and get their own
    // double tap below.
    const bool editable = base != u"table"_s && base != u"video"_s && !segment.isBookCard() && !segment.isImage()
        && !segment.isDivider();
    QWidget *content = nullptr;
    ReaderSegmentView::Marks marks;
    // Comes before the choice by kind, since the editor stands in for the segment's normal
    // drawing. Bulk mode wins over an open editor.
    if (editing && !bulk && editable && editing->editingPosition() == position) {
        content = buildInlineEditor();
    } else if (segment.isDivider()) {
        SharedSegmentOptions options = rendererOptions();
        options.dividerPadding = QMargins(0, 16, 0, 16);
        content = new SharedSegmentRenderer(segment, options, m_inputs.media);
    } else if (segment.isImage()) {
        content = buildImage(segment);
        if (editing && editing->canEdit() && editing->imageEditPosition() == position) {
            content = new BookImageEditOverlay(content,
                [editing, position] { GlobalErrorHandler::startGuarded(editing->replaceImageForSegment(position)); });
        }
    } else {
        SharedSegmentOptions options = rendererOptions();
        // Narration is matched by the segment's own index, while read-aloud, search and editing go
        // by the position in the list; the two must not be swapped.
        options.isHighlighted = m_inputs.narrationIndex && segment.index() == *m_inputs.narrationIndex;
        if (!pdf && m_inputs.ttsPosition == position)
            options.karaokeState
                = ReaderSegmentActions::karaokeFor(position, m_inputs.karaoke, m_inputs.readerState, segment);
        content = new SharedSegmentRenderer(segment, options, m_inputs.media);
        if (!pdf) {
            marks.edited = ReaderSegmentActions::shouldHighlightEdited(segment, m_inputs.userId, m_inputs.isAdmin);
            // With no search hit set, the empty optional equals no position.
            marks.searchHit = m_inputs.searchHit == position;
            marks.dark = m_inputs.render.settings.isDarkMode;
        }
    }
    // Wraps whatever was built above, so every kind of segment can be picked.
    if (bulk) {
        content = new BookBulkSelector(content, editing->isBulkSelected(position),
            m_inputs.render.textDirection == Qt::RightToLeft,
            [editing, position](bool selected) { editing->toggleBulkSelection(position, selected); });
    }
    auto *view = new ReaderSegmentView(position, content, marks);
    view->setContentsKey(ReaderSegmentActions::contentsKeyFor(segment, position));
    if (bulk)
        return view; // the selector takes every tap
    if (m_inputs.longPress) {
        // Copied so the handler does not lean on the factory, which may be gone when the press
        // comes.
        auto longPress = m_inputs.longPress;
        view->onLongPress = [longPress, position] { longPress(position); };
    }
    // Queued: opening an editor rebuilds the segment views, this one among them.
    if (m_inputs.canEdit && editing && editable) {
        view->onDoubleTap = [editing, position, view] {
            // The view is the call's context: if it is deleted before the queued call runs, the
            // call is dropped.
            QMetaObject::invokeMethod(
                view, [editing, position] { editing->startEditingSegment(position); }, Qt::QueuedConnection);
        };
    } else if (m_inputs.canEdit && editing && segment.isImage()) {
        view->onDoubleTap = [editing, position, view] {
            QMetaObject::invokeMethod(
                view, [editing, position] { editing->toggleImageEditMode(position); }, Qt::QueuedConnection);
        };
    }
    return view;
}
