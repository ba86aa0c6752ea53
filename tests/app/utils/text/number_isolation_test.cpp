/*
 * Checks that numbers inside right-to-left or mixed text get wrapped in direction isolates, and
 * that the white space joining digit groups becomes a no-break space. The first test compares
 * whole strings; the second checks the reported insert positions and that a second pass leaves the
 * text alone.
 */
#include "app/utils/text/number_isolation.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The left-to-right isolate opens a run that keeps its own direction, and the pop directional
// isolate closes it.
const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));
const QString kNbsp = QString(QChar(0x00A0));

QString isolated(const QString &number)
{
    return kLri + number + kPdi;
}

TEST(NumberIsolation, WrapsEachNumberWithItsGroupsJoinedByNoBreakSpaces)
{
    // A group is one white space character followed by exactly three digits. So "2 500" is one
    // number, while "12 3456" and "12  345" stay two, with their spaces unchanged. An isolate on
    // one side only does not count as isolated, and the number is wrapped again.
    const struct {
        const char *name;
        QString input;
        QString expected;
    } rows[] = {
        {"noDigits", u"قازاق ٴتىلى"_s, u"قازاق ٴتىلى"_s},
        {"plainRun", u"بەت 12"_s, u"بەت "_s + isolated(u"12"_s)},
        {"spaceGroups", u"2 500 تەڭگە"_s, isolated(u"2"_s + kNbsp + u"500"_s) + u" تەڭگە"_s},
        {"noBreakSpaceGroups", u"1\u00A0234\u00A0567"_s, isolated(u"1"_s + kNbsp + u"234"_s + kNbsp + u"567"_s)},
        // White space that JavaScript's \s takes and PCRE's ASCII \s does not.
        {"narrowNoBreakSpace", u"1\u202F234"_s, isolated(u"1"_s + kNbsp + u"234"_s)},
        {"thinSpace", u"12\u2009345"_s, isolated(u"12"_s + kNbsp + u"345"_s)},
        {"ideographicSpace", u"12\u3000345"_s, isolated(u"12"_s + kNbsp + u"345"_s)},
        {"tab", u"12\t345"_s, isolated(u"12"_s + kNbsp + u"345"_s)},
        {"twoSpacesTwoNumbers", u"12  345"_s, isolated(u"12"_s) + u"  "_s + isolated(u"345"_s)},
        {"groupOfFourIsNoGroup", u"12 3456"_s, isolated(u"12"_s) + u" "_s + isolated(u"3456"_s)},
        {"timeIsOneNumber", u"21:00"_s, isolated(u"21:00"_s)},
        {"groupedDecimal", u"1 234,5"_s, isolated(u"1"_s + kNbsp + u"234,5"_s)},
        // A line break keeps the numbers on their own lines.
        {"newlineSeparatesNumbers", u"100\n200"_s, isolated(u"100"_s) + u"\n"_s + isolated(u"200"_s)},
        {"lineSeparatorSeparatesNumbers", u"100\u2028200"_s, isolated(u"100"_s) + u"\u2028"_s + isolated(u"200"_s)},
        {"carriageReturn", u"1\r\n234"_s, isolated(u"1"_s) + u"\r\n"_s + isolated(u"234"_s)},
        {"alreadyIsolated", isolated(u"2"_s + kNbsp + u"500"_s), isolated(u"2"_s + kNbsp + u"500"_s)},
        {"onlyOneSideIsolated", kLri + u"7 x"_s, kLri + isolated(u"7"_s) + u" x"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NumberIsolation::isolate(row.input), row.expected);
    }
}

TEST(NumberIsolation, ReportsWhereTheIsolatesWentAndIsolatingTwiceChangesNothing)
{
    const QString text = u"ab 12 cd 3 456"_s;
    QList<qsizetype> inserted;
    const QString once = NumberIsolation::isolate(text, &inserted);
    // Positions refer to the input, not to the longer result: "12" covers 3 to 5 and "3 456"
    // covers 9 to 14, the end of the text. Swapping the space inside a group is not reported, as
    // it moves nothing.
    EXPECT_EQ(inserted, (QList<qsizetype> {3, 5, 9, 14}));
    QList<qsizetype> again;
    EXPECT_EQ(NumberIsolation::isolate(once, &again), once);
    EXPECT_TRUE(again.isEmpty());
}

} // namespace
