/*
 * Builds reader segment views from small JSON segments and checks what the factory decided about
 * them. A test fills the Inputs, makes a factory, builds a view at a chosen position and then
 * reads its marks, its named child widgets or its gesture callbacks. With editing on, the inputs
 * point to a RecordingEditing, whose fields both steer what gets built and keep what the views
 * send back. Double taps and bulk toggles arrive through the event queue, so events have to be
 * processed before the recorded values are read.
 */
#include "app/services/reader/reader_editing_state.h"
#include "app/widgets/reader/reader_segment_factory.h"
#include "app/widgets/reader/reader_segment_view.h"
#include "app/widgets/segments/shared_segment_renderer.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Segment fromJson(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

// The search hit sits at position 0, so a view has to be built at 0 to carry that mark. Only the
// export flag differs between calls, which pins any difference in the marks on it.
ReaderSegmentFactory::Inputs markedInputs(bool exporting)
{
    ReaderSegmentFactory::Inputs inputs;
    inputs.searchHit = 0;
    inputs.userId = u"u1"_s;
    inputs.ttsPosition = 0;
    inputs.pdfExport = exporting;
    return inputs;
}

} // namespace

TEST(ReaderSegmentFactory, MarksEditedTextAndTheSearchHitExceptDuringAPdfExport)
{
    const Segment edited = fromJson(R"({"type":"paragraph","text":"a","editedText":"b","editedBy":"u1"})");
    {
        const std::unique_ptr<ReaderSegmentView> view(ReaderSegmentFactory(markedInputs(false)).build(edited, 0));
        EXPECT_TRUE(view->marks().edited);
        EXPECT_TRUE(view->marks().searchHit);
        EXPECT_EQ(view->objectName(), u"reader-segment-0"_s);
    }
    const ReaderSegmentFactory exporting(markedInputs(true));
    // Same segment and position as above, so the edit and the search hit are still in the input
    // and only the export suppresses their marks.
    const std::unique_ptr<ReaderSegmentView> view(exporting.build(edited, 0));
    EXPECT_FALSE(view->marks().edited);
    EXPECT_FALSE(view->marks().searchHit);
    EXPECT_TRUE(exporting.rendererOptions().render.flatRendering);
    EXPECT_FALSE(ReaderSegmentFactory(markedInputs(false)).rendererOptions().render.flatRendering);
}

TEST(ReaderSegmentFactory, AnImageWithoutAPathShowsNothingButAnswersALongPress)
{
    ReaderSegmentFactory::Inputs inputs;
    // -1 can't be mistaken for a real position, so a callback that did not run shows up in the
    // final check.
    int pressed = -1;
    inputs.longPress = [&pressed](int position) { pressed = position; };
    // The url is two spaces, not an empty string: a blank path has to count as no path.
    const std::unique_ptr<ReaderSegmentView> view(
        ReaderSegmentFactory(inputs).build(fromJson(R"({"type":"image","url":"  "})"), 4));
    ASSERT_TRUE(view->content());
    EXPECT_EQ(view->content()->objectName(), u"reader-image-empty"_s);
    ASSERT_TRUE(view->onLongPress);
    view->onLongPress();
    EXPECT_EQ(pressed, 4);
}

namespace {

// Editing tools that record what the segment views send them.
struct RecordingEditing : ReaderEditingState {
    bool canEdit() const override { return true; }
    bool isBulkDeleteMode() const override { return bulk; }
    bool isBulkSelected(int position) const override { return selected.contains(position); }
    std::optional<int> editingPosition() const override { return editing; }
    std::optional<int> imageEditPosition() const override { return imageEdit; }
    // Differs from the text of the segments under test, which proves that the editor is filled
    // from the draft and not from the segment.
    QString editingDraft() const override { return u"Түзетілетін"_s; }
    void startEditingSegment(int position) override { started = position; }
    void toggleImageEditMode(int position) override { imageToggled = position; }
    void toggleBulkSelection(int position, bool on) override { toggles.append({position, on}); }

    bool bulk = false;
    QList<int> selected;
    std::optional<int> editing;
    std::optional<int> imageEdit;
    // -1 here and in imageToggled means that no request has arrived.
    int started = -1;
    int imageToggled = -1;
    // A list rather than the last value, so a toggle sent twice for one click would be noticed.
    QList<std::pair<int, bool>> toggles;
};

} // namespace

TEST(ReaderSegmentFactory, TitlesAreKeyedForTheContentsAndOnlyEditableKindsStartEditing)
{
    // Declared before the factory and the views so that it outlives them; the inputs hold a plain
    // pointer to it.
    RecordingEditing editing;
    ReaderSegmentFactory::Inputs inputs;
    inputs.canEdit = true;
    inputs.editing = &editing;
    const ReaderSegmentFactory make(inputs);
    const std::unique_ptr<ReaderSegmentView> title(
        make.build(fromJson(R"({"type":"heading [!TITLE]","text":"Т"})"), 9));
    EXPECT_EQ(title->contentsKey(), 9); // no index: keyed by its position
    ASSERT_TRUE(title->onDoubleTap);
    title->onDoubleTap();
    QCoreApplication::processEvents(); // queued
    EXPECT_EQ(editing.started, 9);
    const std::unique_ptr<ReaderSegmentView> table(make.build(fromJson(R"({"type":"table","data":[["a"]]})"), 2));
    EXPECT_FALSE(table->onDoubleTap);
    EXPECT_EQ(table->contentsKey(), std::nullopt);
    const std::unique_ptr<ReaderSegmentView> picture(make.build(fromJson(R"({"type":"image","url":"a.png"})"), 3));
    ASSERT_TRUE(picture->onDoubleTap);
    picture->onDoubleTap();
    QCoreApplication::processEvents();
    EXPECT_EQ(editing.imageToggled, 3); // a picture's double click enters image editing
}

TEST(ReaderSegmentFactory, TheEditingToolsShowTheirEditorSelectorAndUploadButton)
{
    RecordingEditing editing;
    ReaderSegmentFactory::Inputs inputs;
    inputs.canEdit = true;
    inputs.editing = &editing;
    // Position 1 is being edited as text and position 2 as an image, so the two views built below
    // get different tools from one state.
    editing.editing = 1;
    editing.imageEdit = 2;
    const ReaderSegmentFactory make(inputs);
    const std::unique_ptr<ReaderSegmentView> edited(make.build(fromJson(R"({"type":"paragraph","text":"А"})"), 1));
    auto *field = edited->findChild<QPlainTextEdit *>(u"book-inline-editor-field"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->toPlainText(), u"Түзетілетін"_s);
    const std::unique_ptr<ReaderSegmentView> picture(make.build(fromJson(R"({"type":"image","url":"a.png"})"), 2));
    EXPECT_TRUE(picture->findChild<QPushButton *>(u"book-image-upload"_s));

    // Bulk mode: no editor, every segment in a selector that toggles on a click and gives no gestures.
    editing.bulk = true;
    editing.selected = {1};
    const ReaderSegmentFactory bulk(inputs);
    // Position 1 is still the one being edited, so the missing editor shows that bulk mode takes
    // precedence over it.
    const std::unique_ptr<ReaderSegmentView> row(bulk.build(fromJson(R"({"type":"paragraph","text":"А"})"), 1));
    EXPECT_FALSE(row->findChild<QPlainTextEdit *>());
    EXPECT_FALSE(row->onLongPress);
    EXPECT_FALSE(row->onDoubleTap);
    auto *box = row->findChild<QCheckBox *>(u"book-bulk-check"_s);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    auto *selector = row->findChild<QWidget *>(u"book-bulk-selector"_s);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), selector->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the selector, not to the check box, and without a release: a press anywhere
    // on the row is enough.
    QApplication::sendEvent(selector, &press);
    QCoreApplication::processEvents(); // the toggle is queued
    // Row 1 started selected, so the click asks for false, and exactly once.
    EXPECT_EQ(editing.toggles, (QList<std::pair<int, bool>> {{1, false}}));
}
