/*
 * Tests the tool's transcript commands: tidy-transcript, format-transcript and
 * transcript-accuracy. runWithInput hands each run its text on standard input and collects the
 * exit code and both outputs. Across the tests a usage error gives exit 2, while a file that is
 * missing or holds bad content gives exit 1. The accuracy test reads figures out of a printed
 * table and compares the text rules alone with the whole pipeline.
 */
#include "tool_run.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Differs from runTool in writing the input before closing the channel; the Kazakh locale and the
// 30-second limit are the same. A run that does not finish in time is reported as a failure, yet a
// result is still returned.
ToolRun runWithInput(const QStringList &args, const QByteArray &input)
{
    QProcess tool;
    tool.setProcessEnvironment(kazakhDesktop());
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
    // The filler "енді," goes, the doubled "екі екі" becomes one word, sentences get capitals, and
    // the line break of the input stays.
    EXPECT_EQ(tidied.out, "Бір. Екі.\nҮш! Төрт? Бес.\n");

    const ToolRun summary = runWithInput({u"tidy-transcript"_s, u"--summary"_s}, text);
    EXPECT_EQ(summary.exitCode, 0) << summary.err.toStdString();
    // Of the five tidied sentences the first, third and fifth are kept, now on one line.
    EXPECT_EQ(summary.out, "Бір. Үш! Бес.\n");

    EXPECT_EQ(runWithInput({u"tidy-transcript"_s, u"--short"_s}, text).exitCode, 2);
}

TEST(TranscriptCommands, FormatAppliesTheRulesLineByLine)
{
    QTemporaryDir dir;
    const QString rules = dir.filePath(u"rules.json"_s);
    QFile file(rules);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The repair rule joins two words into one; the capital, the full stop and the comma in the
    // expected text come from rules that are not in this file.
    file.write(R"({"repairs": {"алма ата": "алматы"}})");
    file.close();

    const ToolRun formatted = runWithInput(
        {u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, rules}, "алма ата қайда\n\nсәлем досым");
    EXPECT_EQ(formatted.exitCode, 0) << formatted.err.toStdString();
    // The blank line survives, and no line break is added, as the input ends without one.
    EXPECT_EQ(formatted.out, "Алматы қайда.\n\nСәлем, досым!");

    const struct {
        const char *name;
        QStringList args;
        int exitCode;
    } refusals[] = {
        {"unknownArgument", {u"format-transcript"_s, u"--fast"_s}, 2},
        {"withoutRules", {u"format-transcript"_s, u"--rules-only"_s}, 2},
        {"missingFile", {u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, dir.filePath(u"none.json"_s)}, 1},
    };
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.name);
        const ToolRun refused = runWithInput(row.args, "сәлем");
        EXPECT_EQ(refused.exitCode, row.exitCode);
        // A refused run must leave standard output empty, so that a script cannot take partial
        // text for a result.
        EXPECT_TRUE(refused.out.isEmpty());
    }

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The count is a string here where a number is needed, so the file parses as JSON but its
    // content is refused.
    file.write(R"({"casing": {"алма": {"Алма": "9"}}})");
    file.close();
    const ToolRun badRules = runWithInput({u"format-transcript"_s, u"--rules-only"_s, u"--rules"_s, rules}, "сәлем");
    EXPECT_EQ(badRules.exitCode, 1);
    EXPECT_TRUE(badRules.err.contains("is not a number")) << badRules.err.toStdString();
}

// Without --rules-only the whole text goes through the app's pipeline with the shipped model.
TEST(TranscriptCommands, FormatRunsTheWholePipeline)
{
    const ToolRun formatted = runWithInput({u"format-transcript"_s}, "алма ата қаласында тұрамын\n\n сен   қайда барасың ");
    EXPECT_EQ(formatted.exitCode, 0) << formatted.err.toStdString();
    const QStringList lines = QString::fromUtf8(formatted.out).split(u'\n');
    // Two lines with a blank one between them split into exactly three parts, as the output ends
    // without a line break just as the input does.
    ASSERT_EQ(lines.size(), 3) << formatted.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"Алматы қаласында тұрамын"_s)) << formatted.out.toStdString();
    EXPECT_TRUE(lines[1].isEmpty());
    // Runs of spaces shrink to one and the outer ones are dropped; checking just the start leaves
    // the closing mark to the model.
    EXPECT_TRUE(lines[2].startsWith(u"Сен қайда барасың"_s)) << formatted.out.toStdString();

    const ToolRun missing = runWithInput({u"format-transcript"_s, u"--model"_s, u"/nonexistent/model.gz"_s}, "сәлем");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
}

// The committed held-out sample: the pipeline beats the text rules alone in marks and capitals and changes at most
// one correct word in a thousand.
TEST(TranscriptCommands, AccuracyOfThePipelineOverTheRulesAlone)
{
    const ToolRun run = runWithInput({u"transcript-accuracy"_s, testPaths::testData(u"secretary_text_heldout.txt"_s)}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString out = QString::fromUtf8(run.out);
    const auto figures = [&](const QString &label) {
        for (const QString &line : out.split(u'\n')) {
            if (line.startsWith(label)) {
                const QStringList parts = line.mid(label.size()).split(u' ', Qt::SkipEmptyParts);
                if (parts.size() >= 2)
                    return std::pair {parts[0].toDouble(), parts[1].toDouble()};
            }
        }
        ADD_FAILURE() << "no line " << label.toStdString() << " in\n" << out.toStdString();
        return std::pair {0.0, 0.0};
    };
    const auto [marksBefore, marksAfter] = figures(u"micro F1"_s);
    const auto [capitalsBefore, capitalsAfter] = figures(u"capital F1"_s);
    const auto [changedBefore, changedAfter] = figures(u"changed per 1000"_s);
    EXPECT_GT(marksAfter, marksBefore) << out.toStdString();
    EXPECT_GT(capitalsAfter, capitalsBefore) << out.toStdString();
    // The limit is absolute: the pipeline's own figure may be at most 1.0, however the rules alone
    // fare.
    EXPECT_LE(changedAfter, 1.0) << out.toStdString();
    EXPECT_EQ(runWithInput({u"transcript-accuracy"_s}, {}).exitCode, 2);
}

} // namespace
