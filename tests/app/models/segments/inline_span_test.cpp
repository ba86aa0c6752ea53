/*
 * Checks how a tree of spans becomes flat styled runs and how text styles merge. The first test
 * compares flattenSpans and spanText with leaves worked out by hand, the second looks at
 * joinedRuns, which glues neighbouring leaves together, and the third covers decorations in
 * TextStyle::merge.
 */
#include "app/models/segments/inline_spacer_box.h"
#include "app/models/segments/inline_span.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(InlineSpan, LeavesTakeTheirAncestorsStylesUnlessTheyStandAlone)
{
    const TextStyle root {.color = QColor(Qt::black), .fontSize = 20, .fontFamily = u"Noto Sans"_s};
    const TextStyle bold {.fontWeight = 700};
    const TextStyle red {.color = QColor(Qt::red)};
    // With inherit off, this leaf takes nothing from the red group or the root, so the expected
    // run is this style unchanged.
    const TextStyle standalone {.inherit = false, .fontSize = 9};
    const auto box = std::make_shared<InlineSpacerBox>(QSizeF(10, 10));
    // The empty leaf after b gives no run. The box has no text but does give one, in the style of
    // the group around it.
    const QList<InlineSpan> spans {
        InlineSpan {u"a"_s, bold, {InlineSpan::plain(u"b"_s, red), InlineSpan::plain(u""_s, red)}, nullptr},
        InlineSpan::group({InlineSpan::plain(u"c"_s, standalone), InlineSpan::embedded(box)}, red),
        InlineSpan::plain(u"d"_s),
    };
    TextStyle boldRoot = root;
    boldRoot.fontWeight = 700;
    TextStyle boldRed = boldRoot;
    boldRed.color = QColor(Qt::red);
    TextStyle redRoot = root;
    redRoot.color = QColor(Qt::red);
    const QList<StyledRun> expected {
        {u"a"_s, boldRoot, nullptr},
        {u"b"_s, boldRed, nullptr},
        {u"c"_s, standalone, nullptr},
        {QString(), redRoot, box},
        {u"d"_s, root, nullptr},
    };
    EXPECT_EQ(flattenSpans(spans, root), expected);
    EXPECT_EQ(spanText(spans), u"abcd"_s);
}

TEST(InlineSpan, JoinedRunsMergeOnlyNeighboursOfEqualStyle)
{
    const TextStyle bold {.fontWeight = 700};
    // A span without a style and one with an empty style count as equal, so a and b join. The
    // group makes d bold, so it joins c across the nesting, while e is plain again.
    const QList<InlineSpan> spans {InlineSpan::plain(u"a"_s), InlineSpan::plain(u"b"_s, TextStyle {}),
        InlineSpan::plain(u"c"_s, bold), InlineSpan::group({InlineSpan::plain(u"d"_s)}, bold),
        InlineSpan::plain(u"e"_s)};
    const QList<StyledRun> expected {{u"ab"_s, {}, nullptr}, {u"cd"_s, bold, nullptr}, {u"e"_s, {}, nullptr}};
    EXPECT_EQ(joinedRuns(spans), expected);
}

TEST(TextStyle, MergeKeepsNoneApartFromAbsent)
{
    const TextStyle underlined {.decoration = TextStyle::Decorations(TextStyle::Decoration::Underline)};
    // A decoration that is set but empty means "no decoration" and overrides the underline.
    // TextStyle {} leaves it unset, so the underline stays.
    const TextStyle none {.decoration = TextStyle::Decorations()};
    EXPECT_EQ(underlined.merge(none).decoration, TextStyle::Decorations());
    EXPECT_EQ(underlined.merge(TextStyle {}).decoration, underlined.decoration);
    EXPECT_FALSE(underlined.merge(none).hasDecoration(TextStyle::Decoration::Underline));
}

} // namespace
