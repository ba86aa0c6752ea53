#include "tool_run.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

ToolRun runWithInput(const QStringList &args, const QByteArray &input)
{
    QProcess tool;
    tool.start(testPaths::build(u"bin/zelmora-tool"_s), args);
    tool.write(input);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000));
    return ToolRun {tool.exitCode(), tool.readAllStandardOutput(), tool.readAllStandardError()};
}

TEST(TranscriptCommands, TidyPrintsTheCleanUpOrTheSummary)
{
    const QByteArray text = "енді, бір. екі екі.\nүш! төрт? бес.";
    const ToolRun tidied = runWithInput({u"tidy-transcript"_s}, text);
    EXPECT_EQ(tidied.exitCode, 0) << tidied.err.toStdString();
    EXPECT_EQ(tidied.out, "Бір. Екі.\nҮш! Төрт? Бес.\n");

    const ToolRun summary = runWithInput({u"tidy-transcript"_s, u"--summary"_s}, text);
    EXPECT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    EXPECT_EQ(summary.out, "Бір. Үш! Бес.\n");

    EXPECT_EQ(runWithInput({u"tidy-transcript"_s, u"--short"_s}, text).exitCode, 2);
}

TEST(TranscriptCommands, FormatAppliesTheRulesLineByLine)
{
    QTemporaryDir dir;
    const QString rules = dir.filePath(u"rules.json"_s);
    QFile file(rules);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"repairs": {"алма ата": "алматы"}})");
    file.close();

    const ToolRun formatted = runWithInput(
        {u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, rules}, "алма ата қайда\n\nсәлем досым");
    EXPECT_EQ(formatted.exitCode, 0) << formatted.err.toStdString();
    EXPECT_EQ(formatted.out, "Алматы қайда.\n\nСәлем, досым!");

    const struct {
        const char *name;
        QStringList args;
        int exitCode;
    } refusals[] = {
        {"withoutRulesOnly", {u"format-transcript"_s, u"--rules"_s, rules}, 2},
        {"withoutRules", {u"format-transcript"_s, u"--rules-only"_s}, 2},
        {"missingFile", {u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, dir.filePath(u"none.json"_s)}, 1},
    };
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.name);
        const ToolRun refused = runWithInput(row.args, "сәлем");
        EXPECT_EQ(refused.exitCode, row.exitCode);
        EXPECT_TRUE(refused.out.isEmpty());
    }

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"casing": {"алма": {"Алма": "9"}}})");
    file.close();
    const ToolRun badRules = runWithInput({u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, rules}, "сәлем");
    EXPECT_EQ(badRules.exitCode, 1);
    EXPECT_TRUE(badRules.err.contains("is not a number")) << badRules.err.toStdString();
}

} // namespace
