/*
 * Checks what zelmora-tool says about itself: the full list of commands, the help of one command,
 * and the usage shown after a mistake. Each test starts the tool through runTool and judges the
 * exit code and the two output streams. Help that was asked for comes on stdout with exit code 0,
 * while an unknown or missing command gives exit code 2 with the explanation on stderr.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ZelmoraToolHelp, ListsEveryCommandWithItsFlags)
{
    for (const QString &flag : {u"--help"_s, u"-h"_s, u"help"_s}) {
        SCOPED_TRACE(flag.toStdString());
        const ToolRun run = runTool({flag});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        // Only fragments are compared, so the wording around them may change freely. The list is
        // kept by hand: a new command goes unchecked until it is added here.
        for (const char *expected :
            {"usage: zelmora-tool COMMAND", "archive-info FILE", "gallery OUT_DIR", "--assets DIR",
                "--punctuation-prosody", "--prosody", "--font-size N", "segments FILE", "to-cyrillic [--bundle FILE]",
                "to-zaze [--kazakh-only]", "zaze2kz-bundle", "zaze2kz-skeletons", "zaze-accuracy FILE", "--errors"})
            EXPECT_TRUE(run.out.contains(expected)) << expected;
    }
}

TEST(ZelmoraToolHelp, DescribesOneCommand)
{
    const struct {
        const char *name;
        QStringList args;
        const char *expected;
    } rows[] = {
        {"flagAfterCommand", {u"to-cyrillic"_s, u"--help"_s},
            "usage: zelmora-tool to-cyrillic [--bundle FILE]\n"
            "UTF-8 Zaze on stdin, Cyrillic on stdout, line by line, converted on the device.\n\n"
            "  --bundle FILE   the model bundle, gzipped or not (default: the shipped one beside the program)\n"},
        {"flagAmongArguments", {u"zaze-accuracy"_s, u"text.txt"_s, u"-h"_s}, "  --errors        also print each line"},
        {"helpCommand", {u"help"_s, u"to-zaze"_s}, "  --kazakh-only   "},
        {"commandWithoutFlags", {u"archive-info"_s, u"--help"_s}, "usage: zelmora-tool archive-info FILE\n"},
    };
    // No text.txt is created for the flagAmongArguments row, so its -h has to be answered before
    // the command tries to read its file.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = runTool(row.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(row.expected)) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains("commands:")) << "one command, not the list";
    }
}

TEST(ZelmoraToolHelp, RefusesAnUnknownCommandOrNone)
{
    const ToolRun unknown = runTool({u"to-latin"_s});
    EXPECT_EQ(unknown.exitCode, 2);
    // The reason has to be the first line of stderr; the list of commands may follow it, as the
    // next check expects.
    EXPECT_TRUE(unknown.err.startsWith("zelmora-tool: unknown command to-latin\n")) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains("to-zaze [--kazakh-only]"));
    EXPECT_TRUE(unknown.out.isEmpty());

    const ToolRun unknownHelp = runTool({u"help"_s, u"to-latin"_s});
    EXPECT_EQ(unknownHelp.exitCode, 2);
    EXPECT_TRUE(unknownHelp.err.contains("unknown command to-latin"));

    const ToolRun none = runTool({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("usage: zelmora-tool COMMAND"));
}

} // namespace
