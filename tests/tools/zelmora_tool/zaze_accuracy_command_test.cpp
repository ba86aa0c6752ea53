/*
 * Checks that the zaze-accuracy command finds its bundle without help from the working folder, by
 * running it in an empty temporary folder on a two-line text.
 */
#include "tests/support/test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ZazeAccuracyCommand, FindsTheShippedBundleFromAnyFolder)
{
    QTemporaryDir dir; // the working folder holds no assets/
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath(u"text.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Мен кітап оқыдым.\nБіз үйге келдік.\n");
    text.close();

    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    // The text is named by a relative path, so it is looked up in the working folder, while the
    // bundle must be found elsewhere.
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), {u"zaze-accuracy"_s, u"text.txt"_s});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QByteArray out = tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(out.startsWith("engine:")) << out.toStdString();
    // Two lines of three words each.
    EXPECT_TRUE(out.contains("6 words")) << out.toStdString();
}

} // namespace
