/*
 * Pins down what the reader offers for one segment of a book: the text it copies, its menu
 * entries, the highlight of edited text, its contents key, its karaoke state and its underline.
 * Segments are built from JSON literals by segmentFrom and handed to static helpers, which take
 * all their state as arguments. The last test carries the same kind of JSON objects on to
 * ReaderSegmentsFile, which sets them into the root and saves them in a book folder. It alone
 * touches the disk, inside a temporary folder.
 */
#include "app/services/reader/reader_segment_actions.h"
#include "app/services/reader/reader_segments_file.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A malformed literal makes parse throw, so a typing slip fails the test instead of giving an
// empty segment.
Segment segmentFrom(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

// Leaves the labels out, so that a menu is compared by its actions and their order alone.
QList<ReaderSegmentActions::Action> actionsOf(const QList<ReaderSegmentActions::Item> &items)
{
    QList<ReaderSegmentActions::Action> actions;
    for (const ReaderSegmentActions::Item &item : items)
        actions.append(item.action);
    return actions;
}

} // namespace

TEST(ReaderSegmentActions, CopiesAnImagesAddressATablesRowsAndOtherwiseText)
{
    // Upper case makes the transform visible: the paragraph comes back changed, while the image
    // address keeps its lower case and so never went through it.
    const auto upper = [](const QString &text) { return text.toUpper(); };
    EXPECT_EQ(ReaderSegmentActions::copyText(
                  segmentFrom(R"({"type":"image","url":"https://x.kz/a.png","text":"caption"})"), upper),
        u"https://x.kz/a.png"_s);
    // Cells are joined by tabs and rows by line breaks, with nothing after the last row.
    EXPECT_EQ(ReaderSegmentActions::copyText(segmentFrom(R"({"type":"table","data":[["а","б"],["в","г"]]})")),
        u"а\tб\nв\tг"_s);
    EXPECT_EQ(ReaderSegmentActions::copyText(segmentFrom(R"({"type":"paragraph","text":"сәлем"})"), upper), u"СӘЛЕМ"_s);
}

TEST(ReaderSegmentActions, TheSheetOffersEditorsTheirToolsAndEveryoneTheUnderline)
{
    using A = ReaderSegmentActions::Action;
    const Segment text = segmentFrom(R"({"type":"paragraph","text":"a"})");
    const Segment underlinedImage = segmentFrom(R"({"type":"image","url":"a.png","underline":true})");
    // The flag does more than add tools: with true, Copy gives way to Edit, Delete and BulkDelete,
    // and the underline entry stays last.
    EXPECT_EQ(actionsOf(ReaderSegmentActions::itemsFor(text, false)), (QList<A> {A::Copy, A::Underline}));
    EXPECT_EQ(actionsOf(ReaderSegmentActions::itemsFor(text, true)),
        (QList<A> {A::Edit, A::Delete, A::BulkDelete, A::Underline}));
    // An image gets ReplaceImage where text gets Edit, and the underline already set turns the
    // last entry into its removal.
    const QList<ReaderSegmentActions::Item> image = ReaderSegmentActions::itemsFor(underlinedImage, true);
    EXPECT_EQ(actionsOf(image), (QList<A> {A::ReplaceImage, A::Delete, A::BulkDelete, A::RemoveUnderline}));
    EXPECT_EQ(image.first().label, u"Суретті ауыстыру"_s);
    EXPECT_EQ(image.last().label, u"Астын сызуды алып тастау"_s);
}

TEST(ReaderSegmentActions, EditedTextIsMarkedForAdministratorsAndItsOwnEditor)
{
    const Segment edited = segmentFrom(R"({"type":"paragraph","text":"a","editedText":"b","editedBy":"u1"})");
    // With the flag off the user must be the one in editedBy: u1 matches, u2 does not. The flag
    // lifts that condition.
    EXPECT_TRUE(ReaderSegmentActions::shouldHighlightEdited(edited, u"u1"_s, false));
    EXPECT_FALSE(ReaderSegmentActions::shouldHighlightEdited(edited, u"u2"_s, false));
    EXPECT_TRUE(ReaderSegmentActions::shouldHighlightEdited(edited, u"u2"_s, true));
    // Without a user id nothing is marked, even with the flag on.
    EXPECT_FALSE(ReaderSegmentActions::shouldHighlightEdited(edited, std::nullopt, true));
    EXPECT_FALSE(
        ReaderSegmentActions::shouldHighlightEdited(segmentFrom(R"({"type":"paragraph","text":"a"})"), u"u1"_s, true));
}

TEST(ReaderSegmentActions, ContentsKeysUseTheIndexOrThePositionWhenNegative)
{
    // No index is given here, so the position 7 becomes the key; the index 3 below wins over that
    // same position.
    EXPECT_EQ(ReaderSegmentActions::contentsKeyFor(segmentFrom(R"({"type":"heading [!TITLE]","text":"a"})"), 7), 7);
    EXPECT_EQ(
        ReaderSegmentActions::contentsKeyFor(segmentFrom(R"({"type":"heading [!TITLE]","index":3,"text":"a"})"), 7), 3);
    // A heading whose type lacks the [!TITLE] mark has no key, so the position does not step in.
    EXPECT_EQ(ReaderSegmentActions::contentsKeyFor(segmentFrom(R"({"type":"heading","text":"a"})"), 7), std::nullopt);
}

TEST(ReaderSegmentActions, KaraokeIsTheEnginesOrMadeFromTheActiveReader)
{
    const Segment segment = segmentFrom(R"({"type":"paragraph","text":"Бір екі"})");
    ZelmoraTtsReaderState reader;
    reader.phase = ZelmoraTtsPlaybackPhase::synthesizing;
    reader.activeSegmentPosition = 4;
    reader.activeChunkIndex = 1;
    // With no engine state the result is built from the reader, because its active position equals
    // the asked 4. The whole segment text then serves as the single chunk.
    const auto made = ReaderSegmentActions::karaokeFor(4, std::nullopt, reader, segment);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->chunkCount, 1);
    EXPECT_EQ(made->chunkText, u"Бір екі"_s);
    EXPECT_TRUE(made->isSynthesizing);
    ZelmoraTtsKaraokeState engine;
    engine.segmentPosition = 4;
    engine.progress = 0.5;
    // An engine state for the asked position is returned unchanged, ahead of anything the reader
    // could supply.
    EXPECT_EQ(ReaderSegmentActions::karaokeFor(4, engine, reader, segment), engine);
    // Position 5 is neither the engine's nor the reader's, so there is no karaoke.
    EXPECT_EQ(ReaderSegmentActions::karaokeFor(5, engine, reader, segment), std::nullopt);
    // The position still matches; the idle phase alone is enough to give nothing.
    reader.phase = ZelmoraTtsPlaybackPhase::idle;
    EXPECT_EQ(ReaderSegmentActions::karaokeFor(4, std::nullopt, reader, segment), std::nullopt);
}

TEST(ReaderSegmentActions, UnderliningAPositionWithoutAJsonObjectStillChangesTheSegment)
{
    // Two segments against one JSON object: position 1 exists in the first list only.
    QList<Segment> segments {
        segmentFrom(R"({"type":"paragraph","text":"a"})"), segmentFrom(R"({"type":"paragraph","text":"b"})")};
    std::vector<ordered_json> maps {ordered_json::parse(R"({"type":"paragraph","text":"a"})")};
    // The result tells whether the segment changed. The missing JSON object is not created, so
    // maps keeps its size.
    EXPECT_TRUE(ReaderSegmentActions::toggleUnderline(segments, maps, 1));
    EXPECT_TRUE(segments[1].isUnderlined());
    EXPECT_EQ(maps.size(), 1u);
    EXPECT_TRUE(ReaderSegmentActions::toggleUnderline(segments, maps, 0));
    // ordered_json keeps insertion order, so the new key lands at the end and the others stay put.
    EXPECT_EQ(maps[0].dump(), R"({"type":"paragraph","text":"a","underline":true})");
    // Position 2 is one past the end and -1 lies before the start; both are refused.
    EXPECT_FALSE(ReaderSegmentActions::toggleUnderline(segments, maps, 2));
    EXPECT_FALSE(ReaderSegmentActions::toggleUnderline(segments, maps, -1));
}

TEST(ReaderSegmentsFile, WritesTheRootsOtherKeysInOrderOrTheBareList)
{
    const std::vector<ordered_json> maps {ordered_json::parse(R"({"type":"paragraph","text":"ә","underline":true})")};
    // The list replaces the value of "segments" in its place between "z" and "a". A root that is
    // an array has no keys to keep, so the output is the list alone.
    EXPECT_EQ(ReaderSegmentsFile::encode(ordered_json::parse(R"({"z":1,"segments":[],"a":"б"})"), maps),
        QByteArray(R"({"z":1,"segments":[{"type":"paragraph","text":"ә","underline":true}],"a":"б"})"));
    EXPECT_EQ(ReaderSegmentsFile::encode(ordered_json::array(), maps),
        QByteArray(R"([{"type":"paragraph","text":"ә","underline":true}])"));

    FakeClock clock;
    QTemporaryDir book;
    // The task yields an error text, so an empty optional means the save succeeded.
    const std::optional<QString> failure
        = runTask(clock, ReaderSegmentsFile::save(book.path(), ordered_json::array(), maps));
    EXPECT_EQ(failure, std::nullopt);
    QFile file(ReaderSegmentsFile::pathIn(book.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(R"([{"type":"paragraph","text":"ә","underline":true}])"));
    // No book folder: nothing is written and nothing fails.
    EXPECT_EQ(runTask(clock, ReaderSegmentsFile::save({}, ordered_json::array(), maps)), std::nullopt);
}
