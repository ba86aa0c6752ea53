/*
 * Runs the tool's shelves command at chosen times and compares what it prints for one shelf.
 * shelfLines cuts that shelf's block out of the output, and the test sets the day order and the
 * picks of runs on either side of a slot change against each other.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The lines of one shelf: its heading, the day order and the picks.
QStringList shelfLines(const QString &out, const QString &shelf)
{
    const QStringList lines = out.split(u'\n');
    // The heading must match a whole line, count included; a shelf that is absent or has another
    // count gives an empty list.
    const qsizetype at = lines.indexOf(shelf + u": 3 books"_s);
    return at < 0 ? QStringList() : lines.mid(at, 3);
}

} // namespace

TEST(ShelvesCommand, PicksKeepTheDayOrderAndStepOnEveryThreeHours)
{
    const ToolRun before = runTool({u"shelves"_s, u"--at"_s, u"2025-03-05T02:59"_s});
    const ToolRun after = runTool({u"shelves"_s, u"--at"_s, u"2025-03-05T03:00"_s});
    // Midnight lies in slot 0, so one rotation from there must land on the picks of the 03:00
    // slot.
    const ToolRun rotated = runTool({u"shelves"_s, u"--at"_s, u"2025-03-05T00:00"_s, u"--rotation"_s, u"1"_s});
    ASSERT_EQ(before.exitCode, 0) << before.err.toStdString();
    const QString shelf = u"Тұлғалық даму"_s;
    const QStringList early = shelfLines(QString::fromUtf8(before.out), shelf);
    const QStringList late = shelfLines(QString::fromUtf8(after.out), shelf);
    ASSERT_EQ(early.size(), 3) << before.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(before.out).startsWith(u"at 2025-03-05T02:59:00 (slot 2025-3-5-0), rotation 0\n"_s));
    EXPECT_EQ(early[1], late[1]) << "the day order holds all day";
    // Both labels are ten characters wide, so after the swap the lines differ only where the books
    // or their order do.
    EXPECT_EQ(early[2], QString(early[1]).replace(u"day order:"_s, u"picks:    "_s))
        << "slot 0 starts at the day order";
    EXPECT_NE(late[2], early[2]) << "03:00 steps on";
    EXPECT_EQ(shelfLines(QString::fromUtf8(rotated.out), shelf)[2], late[2]) << "a rotation is one step";

    EXPECT_EQ(runTool({u"shelves"_s, u"--at"_s, u"noon"_s}).exitCode, 2);
}
