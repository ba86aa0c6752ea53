/*
 * Checks how a book is cut into pages and what is shown about each page. Metrics estimate from
 * type size, line height and window size how many characters a page holds; every segment is
 * weighed against them, and the paginator collects segment indexes until the next one would not
 * fit. Text length feeds the weights, so the rules for visible characters affect the page breaks
 * directly. The page facts then work on such index lists to find the running title and the
 * bookmarked pages.
 */
#include "app/services/reader/book_page_facts.h"
#include "app/services/reader/book_paginator.h"
#include "app/services/reader/reader_segment_text.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text is one letter repeated, with no blanks or tags, so its counted length equals
// `characters` and the weights below can be worked out by hand.
Segment pagedSegment(const QString &type, int characters, std::optional<qint64> level = std::nullopt)
{
    SegmentFields fields;
    fields.type = type;
    fields.text = QString(characters, u'а');
    fields.level = level;
    return Segment(fields);
}

Segment titled(const QString &type, const QString &text)
{
    SegmentFields fields;
    fields.type = type;
    fields.text = text;
    return Segment(fields);
}

// Type size 18, line height 1.5 and a window of 900 by 800; the same four numbers are passed to
// `paginate`, so the capacity of 958 applies there too.
const BookPageMetrics kDesk = BookPageMetrics::of(18, 1.5, 900, 800);

} // namespace

TEST(BookPageMetrics, EstimatesWhatAPageHolds)
{
    // A line is 18 × 1.5 = 27 pixels, and 782 / 27 = 28.96 is cut to 28 lines. 28 × 34.22 gives
    // about 958 characters, and one and a half times that is 1437, the weight from which a segment
    // stands alone.
    EXPECT_DOUBLE_EQ(kDesk.usableWidth, 700);
    EXPECT_NEAR(kDesk.charsPerLine, 34.22, 0.01);
    EXPECT_DOUBLE_EQ(kDesk.linePixels, 27);
    EXPECT_DOUBLE_EQ(kDesk.usableHeight, 782);
    EXPECT_EQ(kDesk.lines, 28);
    EXPECT_EQ(kDesk.capacity, 958);
    EXPECT_EQ(kDesk.overhead, 12);
    EXPECT_DOUBLE_EQ(kDesk.alonePageWeight(), 1437);

    // Small type counts as 10 for the characters per line only; the floors hold the rest.
    const BookPageMetrics small = BookPageMetrics::of(8, 1.0, 300, 300);
    // The line would be only 8 × 1.0 = 8 pixels high but is held at 18, giving 240 / 18 = 13
    // lines. 13 × 22 is 286 characters, so the floor of 360 takes over.
    EXPECT_DOUBLE_EQ(small.usableWidth, 240);
    EXPECT_DOUBLE_EQ(small.charsPerLine, 22);
    EXPECT_DOUBLE_EQ(small.linePixels, 18);
    EXPECT_DOUBLE_EQ(small.usableHeight, 240);
    EXPECT_EQ(small.lines, 13);
    EXPECT_EQ(small.capacity, 360);

    // Fewer than seven lines still count as seven.
    EXPECT_EQ(BookPageMetrics::of(60, 2.0, 300, 800).capacity, 360);
}

TEST(BookPaginator, WeighsEachKind)
{
    // Pictures and tables have a fixed weight for a given page whatever their text: 5000
    // characters and none both give 671. Headings add their length to 172 and ordinary text adds
    // it to the overhead of 12. A heading is known by its type, by a tag inside the type or by its
    // level.
    const struct {
        const char *name;
        Segment segment;
        int weight;
    } rows[] = {
        {"imageWhateverItsText", pagedSegment(u"image"_s, 5000), 671},
        {"figure", pagedSegment(u"figure"_s, 0), 671},
        {"table", pagedSegment(u"table"_s, 900), 575},
        {"heading", pagedSegment(u"heading"_s, 30), 172 + 30},
        {"subheadingTag", pagedSegment(u"paragraph [!SUBHEADING]"_s, 30), 172 + 30},
        {"levelOne", pagedSegment(u"paragraph"_s, 30, 1), 172 + 30},
        {"paragraph", pagedSegment(u"paragraph"_s, 30), 30 + 12},
        {"emptyDividerAtLeastOne", pagedSegment(u"divider"_s, 0), 12},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookPaginator::weightFor(row.segment, ReaderSegmentText::textLength(row.segment), kDesk), row.weight);
    }
    // With the overhead removed an empty paragraph would weigh nothing, so this isolates the lower
    // bound of 1.
    BookPageMetrics noOverhead = kDesk;
    noOverhead.overhead = 0;
    EXPECT_EQ(BookPaginator::weightFor(pagedSegment(u"paragraph"_s, 0), 0, noOverhead), 1);
}

TEST(BookPaginator, FillsPagesGreedilyAndSetsHeavySegmentsApart)
{
    BookPaginator paginator;
    EXPECT_TRUE(paginator.paginate({}, 18, 1.5, 900, 800).isEmpty());

    // 188 each: five fill a page of 958.
    QList<Segment> even(12, pagedSegment(u"paragraph"_s, 176));
    // Five segments make 5 × 188 = 940, and a sixth would bring 1128, over 958. Twelve therefore
    // split into five, five and two.
    EXPECT_EQ(
        paginator.paginate(even, 18, 1.5, 900, 800), (QList<QList<int>> {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11}}));

    // The heavy segment is always the second of four, between light ones of 188. In the last row
    // it weighs 958 - 188 = 770, so with the first it fills the page exactly: reaching the
    // capacity still fits, and the next segment opens a new page.
    const struct {
        const char *name;
        int heavyText;
        QList<QList<int>> pages;
    } rows[] = {
        // 1437 and more: alone even mid-chapter, the partly filled page closed first.
        {"aloneFrom1437", 1437 - 12, {{0}, {1}, {2, 3}}},
        // Between capacity and 1.5 × capacity: closes the page and fills the next alone.
        {"fillsAPageAlone", 1000, {{0}, {1}, {2, 3}}},
        {"justUnderTheCapacityJoinsNothingFull", 958 - 12 - 188, {{0, 1}, {2, 3}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<Segment> book {pagedSegment(u"paragraph"_s, 176), pagedSegment(u"paragraph"_s, row.heavyText),
            pagedSegment(u"paragraph"_s, 176), pagedSegment(u"paragraph"_s, 176)};
        EXPECT_EQ(paginator.paginate(book, 18, 1.5, 900, 800), row.pages);
    }
}

TEST(BookPaginator, MeasuresAgainWhenTheListChanges)
{
    // One paginator is kept for both calls on purpose, since a fresh one would have no cached
    // lengths to go stale.
    BookPaginator paginator;
    QList<Segment> book(4, pagedSegment(u"paragraph"_s, 176));
    EXPECT_EQ(paginator.paginate(book, 18, 1.5, 900, 800).size(), 1);
    // Same size, other content: the cached lengths of the old list must not be used.
    book[1] = pagedSegment(u"paragraph"_s, 2000);
    EXPECT_EQ(paginator.paginate(book, 18, 1.5, 900, 800), (QList<QList<int>> {{0}, {1}, {2, 3}}));
}

TEST(ReaderSegmentText, CountsOnlyVisibleCharacters)
{
    SegmentFields edited;
    edited.type = u"paragraph"_s;
    edited.text = u"ignored"_s;
    // The edited text replaces the original. Of it only A, b, c, d, e and f count; tags, ordinary
    // and wide blanks, the zero-width space, the lowered minus and the newline do not.
    edited.editedText = u"<b>Ab</b> c\u200Bd\u3000e₋f\n"_s;
    EXPECT_EQ(ReaderSegmentText::textLength(Segment(edited)), 6);

    SegmentFields sentences;
    sentences.type = u"paragraph"_s;
    sentences.html = u"<p>not counted</p>"_s;
    sentences.sentences = QList<Sentence> {{0, u"Бір екі"_s, u"<i>Бір</i> екі"_s}, {1, u"үш"_s, std::nullopt}};
    // With sentences present the HTML is not counted: "Бір екі" has six letters and "үш" two. The
    // plain text joins the sentences with a blank.
    EXPECT_EQ(ReaderSegmentText::textLength(Segment(sentences)), 8);
    EXPECT_EQ(ReaderSegmentText::plainText(Segment(sentences)), u"Бір екі үш"_s);

    SegmentFields parts;
    parts.type = u"paragraph"_s;
    parts.html = u"<em>ab</em>"_s;
    parts.parts = ordered_json::parse(R"([{"text":"cd e"},{"text":5},"x"])");
    EXPECT_EQ(ReaderSegmentText::textLength(Segment(parts)), 5);
    // For plain text the HTML wins over the parts. Once it is reset, the parts are used, and
    // entries without a string under "text" add nothing.
    EXPECT_EQ(ReaderSegmentText::plainText(Segment(parts)), u"ab"_s);
    parts.html.reset();
    EXPECT_EQ(ReaderSegmentText::plainText(Segment(parts)), u"cd e"_s);
    // An unclosed "<" is text.
    EXPECT_EQ(ReaderSegmentText::countedLength(u"a < b"), 3);
}

TEST(BookPageFacts, TheRunningHeadSkipsTitlesRepeatingTheBook)
{
    // The second title equals the book's name apart from case and outer blanks, so it must be
    // passed over.
    const QList<Segment> book {titled(u"heading [!TITLE]"_s, u"Бірінші тарау"_s),
        titled(u"heading [!TITLE]"_s, u"  абай жолы "_s), pagedSegment(u"paragraph"_s, 10),
        titled(u"paragraph [!SUBHEADING]"_s, u"Күз"_s), pagedSegment(u"paragraph"_s, 10)};
    // The search goes backwards from the page: from position 2 it skips the repeated title at 1
    // and finds the chapter at 0. A page that contains a subheading takes that one.
    EXPECT_EQ(BookPageFacts::chapterTitleForPage({2}, book, u"Абай жолы"_s), u"Бірінші тарау"_s);
    EXPECT_EQ(BookPageFacts::chapterTitleForPage({3, 4}, book, u"Абай жолы"_s), u"Күз"_s);
    // The last position is clamped to the book.
    EXPECT_EQ(BookPageFacts::chapterTitleForPage({99}, book, u"Абай жолы"_s), u"Күз"_s);
    EXPECT_EQ(BookPageFacts::chapterTitleForPage({}, book, u"Абай жолы"_s), std::nullopt);
    // The only title repeats the book, so there is none to show.
    EXPECT_EQ(BookPageFacts::chapterTitleForPage({1}, QList<Segment> {book[1]}, u"Абай жолы"_s), std::nullopt);
}

TEST(BookPageFacts, BookmarksFallOnThePageOfTheirShare)
{
    const QList<BookmarkModel> marks {{0, 500.0}, {0, std::nullopt}, {0, 5000.0}};
    // 500 of 1000 on 5 pages: nearest(0.5 × 4) = 2; 5000 clamps to the last page.
    EXPECT_TRUE(BookPageFacts::isPageBookmarked(2, 5, marks, 10, 1000));
    // 5000 of 1000 would be a share of 5 and point far beyond the book, so it counts for page 4,
    // the last of five.
    EXPECT_TRUE(BookPageFacts::isPageBookmarked(4, 5, marks, 10, 1000));
    EXPECT_FALSE(BookPageFacts::isPageBookmarked(3, 5, marks, 10, 1000));
    // One page: every bookmark is on page 0.
    EXPECT_TRUE(BookPageFacts::isPageBookmarked(0, 1, {{0, 900.0}}, 10, 1000));
    // No pages, an empty book or no bookmarks each give false; the zero counts must be caught
    // before anything is divided by them.
    EXPECT_FALSE(BookPageFacts::isPageBookmarked(0, 0, marks, 10, 1000));
    EXPECT_FALSE(BookPageFacts::isPageBookmarked(0, 5, marks, 0, 1000));
    EXPECT_FALSE(BookPageFacts::isPageBookmarked(0, 5, {}, 10, 1000));
}
