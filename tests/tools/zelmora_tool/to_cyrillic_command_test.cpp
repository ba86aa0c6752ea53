/*
 * Feeds Arabic-script Kazakh to the tool's to-cyrillic command over standard input and compares
 * the Cyrillic it returns byte for byte. Each test drives QProcess directly, since it matters when
 * the input is written and when it is closed.
 */
#include "tests/support/test_paths.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// These run the tool with the shipped model bundle beside it.
namespace {

QString toolPath()
{
    return testPaths::build(QStringLiteral("bin/zelmora-tool"));
}

TEST(ToCyrillicCommand, AnswersEachLineBeforeTheInputEnds)
{
    QProcess tool;
    tool.start(toolPath(), {u"to-cyrillic"_s});
    tool.write("مەن كىتاپ وقىدىم.\n");
    QByteArray out;
    // The input channel is still open here, so a tool that waited for the end of its input would
    // never answer; the loop ends at the first line break, on a 30-second silence or when the
    // process ends.
    while (!out.contains('\n') && tool.waitForReadyRead(30000))
        out += tool.readAllStandardOutput();
    EXPECT_EQ(out, "Мен кітап оқыдым.\n") << tool.readAllStandardError().toStdString();

    // Blank lines and spaces must come back unchanged, and a last line without a line break must
    // not gain one.
    tool.write("  \n\nءبىز ۇيگە كەلدىك.");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput(), "  \n\nБіз үйге келдік.");
}

TEST(ToCyrillicCommand, ReadsLetterVariantsOfOtherKeyboards)
{
    QProcess tool;
    tool.start(toolPath(), {u"to-cyrillic"_s});
    // High hamza apart, Persian yeh, heh for ە and keheh.
    tool.write("ٴبیز ۇيگە کهلدیک.\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.readAllStandardOutput(), "Біз үйге келдік.\n");
}

TEST(ToCyrillicCommand, ReportsAMissingBundle)
{
    QProcess tool;
    tool.start(toolPath(), {u"to-cyrillic"_s, u"--bundle"_s, u"/nonexistent/bundle.gz"_s});
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardError(), "to-cyrillic: /nonexistent/bundle.gz: cannot open\n");
}

} // namespace
