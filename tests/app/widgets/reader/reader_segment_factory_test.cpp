#include "app/widgets/reader/reader_segment_factory.h"
#include "app/widgets/reader/reader_segment_view.h"
#include "app/widgets/segments/shared_segment_renderer.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Segment fromJson(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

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
    const std::unique_ptr<ReaderSegmentView> view(exporting.build(edited, 0));
    EXPECT_FALSE(view->marks().edited);
    EXPECT_FALSE(view->marks().searchHit);
    EXPECT_TRUE(exporting.rendererOptions().render.flatRendering);
    EXPECT_FALSE(ReaderSegmentFactory(markedInputs(false)).rendererOptions().render.flatRendering);
}

TEST(ReaderSegmentFactory, AnImageWithoutAPathShowsNothingButAnswersALongPress)
{
    ReaderSegmentFactory::Inputs inputs;
    int pressed = -1;
    inputs.longPress = [&pressed](int position) { pressed = position; };
    const std::unique_ptr<ReaderSegmentView> view(
        ReaderSegmentFactory(inputs).build(fromJson(R"({"type":"image","url":"  "})"), 4));
    ASSERT_TRUE(view->content());
    EXPECT_EQ(view->content()->objectName(), u"reader-image-empty"_s);
    ASSERT_TRUE(view->onLongPress);
    view->onLongPress();
    EXPECT_EQ(pressed, 4);
}

TEST(ReaderSegmentFactory, TitlesAreKeyedForTheContentsAndOnlyEditableKindsStartEditing)
{
    ReaderSegmentFactory::Inputs inputs;
    inputs.canEdit = true;
    int editing = -1;
    inputs.startEditing = [&editing](int position) { editing = position; };
    const ReaderSegmentFactory make(inputs);
    const std::unique_ptr<ReaderSegmentView> title(
        make.build(fromJson(R"({"type":"heading [!TITLE]","text":"Т"})"), 9));
    EXPECT_EQ(title->contentsKey(), 9); // no index: keyed by its position
    ASSERT_TRUE(title->onDoubleTap);
    title->onDoubleTap();
    EXPECT_EQ(editing, 9);
    const std::unique_ptr<ReaderSegmentView> table(make.build(fromJson(R"({"type":"table","data":[["a"]]})"), 2));
    EXPECT_FALSE(table->onDoubleTap);
    EXPECT_EQ(table->contentsKey(), std::nullopt);
}
