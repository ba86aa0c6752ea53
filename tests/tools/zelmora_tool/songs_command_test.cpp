/*
 * Checks the songs and songs-next commands through their printed text and exit codes. The first
 * test compares hit counts between filters over the shipped catalogue; the second writes a
 * listening history to a temporary folder and looks at the pick made from it.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(SongsCommand, PrintsTheOfflineAnswersOfTheShippedCatalogue)
{
    const ToolRun hits = runTool({u"songs"_s});
    ASSERT_EQ(hits.exitCode, 0) << hits.err.toStdString();
    const QStringList lines = QString::fromUtf8(hits.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(u"POP"_s)) << lines[1].toStdString(); // an estrada hit leads

    const ToolRun all = runTool({u"songs"_s, u"--category"_s, u"POP"_s, u"--facets"_s});
    // The country is given in lower case with spaces around it, and the filter must still take
    // effect.
    const ToolRun china = runTool({u"songs"_s, u"--category"_s, u"POP"_s, u"--country"_s, u" cn "_s});
    ASSERT_EQ(all.exitCode, 0);
    EXPECT_TRUE(all.out.contains("performers:"));
    EXPECT_TRUE(all.out.contains("1975") || all.out.contains(" ж."));
    // The output opens with the number of hits; text that is no number reads as 0, which the check
    // for more than 0 catches.
    const auto countOf = [](const ToolRun &run) { return QString::fromUtf8(run.out).section(u' ', 0, 0).toInt(); };
    EXPECT_GT(countOf(all), 0);
    EXPECT_LT(countOf(china), countOf(all)) << "a song restricted in China is hidden there";

    EXPECT_EQ(runTool({u"songs"_s, u"--page"_s, u"two"_s}).exitCode, 2);
}

TEST(SongsCommand, NextPrintsTheDevicePickWithReasons)
{
    QTemporaryDir dir;
    const QString history = dir.filePath(u"history.json"_s);
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"completed":["KUI-0001"],"current":"KUI-0002"})");
    file.close();
    const ToolRun next = runTool({u"songs-next"_s, u"--history"_s, history});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.startsWith("KUI-")) << next.out.toStdString();
    EXPECT_TRUE(next.out.contains("Түрі: Аспаптық күй"));
    EXPECT_FALSE(next.out.contains("KUI-0002")) << "the current song is held back";

    // WriteOnly alone truncates, so the file now holds just an array: valid JSON but no history
    // object, which gives exit 1 and not the 2 of a bad argument.
    file.open(QIODevice::WriteOnly);
    file.write("[1]");
    file.close();
    EXPECT_EQ(runTool({u"songs-next"_s, u"--history"_s, history}).exitCode, 1);
}
