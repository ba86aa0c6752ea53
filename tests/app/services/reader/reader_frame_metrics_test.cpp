#include "app/controllers/reader/reader_page_dock_model.h"
#include "app/services/reader/reader_panel_layout.h"
#include "app/services/reader/reader_toc.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Segment segmentOf(const QString &type, qint64 index, const QString &text)
{
    SegmentFields fields;
    fields.type = type;
    fields.index = index;
    fields.text = text;
    return Segment(fields);
}

} // namespace

TEST(ReaderToc, ListsTitlesAndSubheadingsInOrderWithBlankOnesAsADash)
{
    const QList<Segment> segments {
        segmentOf(u"heading [!TITLE]"_s, 4, u"  Бірінші тарау "_s),
        segmentOf(u"paragraph"_s, 5, u"Мәтін"_s),
        segmentOf(u"paragraph [!SUBHEADING]"_s, -1, u"   "_s),
        segmentOf(u"heading"_s, 7, u"Тегі жоқ тақырып"_s),
    };
    const QList<ReaderTocEntry> entries = ReaderToc::entries(segments);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (ReaderTocEntry {0, 4, u"Бірінші тарау"_s, true}));
    EXPECT_EQ(entries[1], (ReaderTocEntry {2, 2, u"—"_s, false})); // no own index: found by its position
}

TEST(ReaderToc, ListsNoMoreThanItsMostHeadings)
{
    QList<Segment> segments;
    for (int at = 0; at < 1'500; ++at)
        segments.append(segmentOf(u"heading [!TITLE]"_s, at, u"Тарау"_s));
    const QList<ReaderTocEntry> entries = ReaderToc::entries(segments);
    ASSERT_EQ(entries.size(), ReaderToc::kMaxEntries);
    EXPECT_EQ(entries.last().segmentIndex, ReaderToc::kMaxEntries - 1);
}

TEST(ReaderToc, TheBoxIs80Empty46ARowAndAtMost260)
{
    const struct {
        qsizetype entries;
        int height;
    } rows[] = {{0, 80}, {1, 46}, {5, 230}, {6, 260}, {40, 260}};
    for (const auto &row : rows)
        EXPECT_EQ(ReaderToc::boxHeight(row.entries), row.height) << row.entries;
}

TEST(ReaderPanelLayout, PanelsFitTheScreenBetweenTheirFloorAndCeiling)
{
    EXPECT_EQ(ReaderPanelLayout::contentsWidth(1200), 300);
    EXPECT_EQ(ReaderPanelLayout::contentsWidth(300), 268);
    EXPECT_EQ(ReaderPanelLayout::contentsWidth(200), 220);
    EXPECT_EQ(ReaderPanelLayout::bookmarksWidth(1200), 280);
}

TEST(ReaderPageDockModel, LabelsTheShownPageAndEnablesTheArrowsByTheCurrentOne)
{
    EXPECT_FALSE(ReaderPageDockModel::of(1, 0, std::nullopt));
    EXPECT_FALSE(ReaderPageDockModel::of(0, 0, std::nullopt));

    const ReaderPageDockModel first = *ReaderPageDockModel::of(10, 0, std::nullopt);
    EXPECT_EQ(first.label, u"Бет 1 / 10  ·  10%"_s);
    EXPECT_FALSE(first.canPrevious);
    EXPECT_TRUE(first.canNext);

    const ReaderPageDockModel last = *ReaderPageDockModel::of(3, 2, std::nullopt);
    EXPECT_EQ(last.label, u"Бет 3 / 3  ·  100%"_s);
    EXPECT_FALSE(last.canNext);

    // The slider's page is shown (clamped) while the arrows follow the current page; 2 of 3 is 66.67 -> 67.
    const ReaderPageDockModel dragged = *ReaderPageDockModel::of(3, 0, 1);
    EXPECT_EQ(dragged.label, u"Бет 2 / 3  ·  67%"_s);
    EXPECT_FALSE(dragged.canPrevious);
    EXPECT_EQ(ReaderPageDockModel::of(3, 0, 9)->shown, 2);
    EXPECT_EQ(ReaderPageDockModel::nearest(2.5), 3);
}
