/*
 * Feeds small documents to the segments command through temporary files and compares what it
 * prints. Without a flag the command prints a compact document with its segments in index order;
 * with --parse it prints the editor's reading, which leaves JSON as it was written. Refused
 * content gives exit code 1, an empty stdout and a reason on stderr.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file is closed before the tool starts, so its content is on disk, and the temporary folder
// lives until runTool has returned. outputFile is passed on to runTool.
ToolRun runSegments(const QByteArray &content, const QString &outputFile = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"content.json"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    return runTool({u"segments"_s, path}, outputFile);
}

} // namespace

TEST(SegmentsCommand, CompactDocumentRoundTripsByteForByte)
{
    // Both top-level forms are covered, an object and a bare array. The documents hold details
    // that a plain pass through QJsonDocument would lose, such as keys out of alphabetical order
    // and 2.0 with its fraction, along with unknown fields like "extra" that must survive.
    const QByteArray documents[] = {
        R"({"title":"Абай","segments":[{"type":"paragraph [!TIP]","index":0,"text":"a\n\"b\"","x":{"z":1,"a":[2.0,-3,null]}},{"type":"image","index":1,"url":"/u.png","edited_text":"е"}],"extra":true})",
        R"([{"type":"heading","index":0,"text":"T","level":1},{"index":1,"html":"<p>x</p>"}])",
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.toStdString());
        const ToolRun run = runSegments(document);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, document);
    }
}

TEST(SegmentsCommand, PrintsTheNormalisedDocument)
{
    // The code fence and the spacing go away, and the segments given as 2, 1 come out as 1, 2.
    const ToolRun run
        = runSegments("```json\n[ {\"index\": 2, \"text\": \"b\"},\n  {\"index\": 1, \"text\": \"a\"} ]\n```\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, R"([{"index":1,"text":"a"},{"index":2,"text":"b"}])");

    // An index written as a string is refused, not converted to a number.
    const ToolRun refused = runSegments(R"([{"index": "2"}])");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains("index"));
}

TEST(SegmentsCommand, FailsWhenTheDocumentCannotBeWritten)
{
    // On Linux /dev/full opens normally but fails writes with "no space left", so the tool can
    // notice the failure only by checking the write itself.
    const ToolRun run = runSegments(R"([{"index":0,"text":"a"}])", u"/dev/full"_s);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.toStdString();
}

TEST(SegmentsCommand, ParsePrintsTheEditorsReadingOrItsError)
{
    const auto parse = [](const QByteArray &content) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"content.txt"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return runTool({u"segments"_s, u"--parse"_s, path});
    };
    // The spaces after colons and commas and the absent index would not survive the normalising
    // mode, so an equal output shows that the text was passed through.
    const QByteArray json = R"({"segments": [{"type": "paragraph", "text": "a"}]})";
    const ToolRun asGiven = parse(json);
    EXPECT_EQ(asGiven.exitCode, 0) << asGiven.err.toStdString();
    EXPECT_EQ(asGiven.out, json); // JSON is kept as it was written

    // This input is not JSON, so it has to be turned into a segments document that keeps the TIP
    // marker.
    const ToolRun markup = parse("[!TIP] Күн сайын оқыңыз.\n");
    EXPECT_EQ(markup.exitCode, 0) << markup.err.toStdString();
    EXPECT_TRUE(markup.out.startsWith(R"({"segments":[)")) << markup.out.toStdString();
    EXPECT_TRUE(markup.out.contains("TIP"));

    // Well-formed JSON is still refused when its list of segments is empty.
    const ToolRun empty = parse(R"({"segments": []})");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_EQ(QString::fromUtf8(empty.err).trimmed(), u"segments: Segments бос"_s);
}
