#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "tests/support/test_paths.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray runPhonemize(const QByteArray &input, const QStringList &args = {})
{
    QProcess tool;
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")), QStringList {QStringLiteral("phonemize")} + args);
    tool.write(input);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

TEST(PhonemizeCommand, PrintsIdsCodesAndSymbolsLineByLine)
{
    EXPECT_EQ(runPhonemize("Сәлем, әлем!\n...\nНе?!\n"),
        "1 27 51 35 50 32 5 51 35 50 32 8 2\t0 0 0 0 1 0 0 0 0 1 0 0 0\t"
        "<bos> s æ l ɛ* m , æ l ɛ* m ! <eos>\n"
        "\n"
        "1 33 50 8 2\t0 0 1 0 0\t<bos> n ɛ* ! <eos>\n");
    EXPECT_EQ(runPhonemize("Не?!\n", {QStringLiteral("--prosody")}), "1 33 50 8 2\t19 0 1 0 0\t<bos> n ɛ* ! <eos>\n");
}

TEST(PhonemizeCommand, ReadsEnglishFromTheShippedLexicon)
{
    // By the letter rules hello would be h ɛ* l ɔ w; the lexicon stresses its second syllable.
    const QByteArray out = runPhonemize("hello\n");
    EXPECT_TRUE(out.endsWith("<bos> h ɑ l ɔ* w . <eos>\n")) << out.toStdString();
}

struct OutputLine {
    qsizetype ids = 0;
    QList<QByteArray> symbols; // stress marks removed
};

QList<OutputLine> parse(const QByteArray &out)
{
    QList<OutputLine> lines;
    QList<QByteArray> rows = out.split('\n');
    rows.removeLast(); // after the final line break
    for (const QByteArray &row : rows) {
        const QList<QByteArray> fields = row.split('\t');
        OutputLine line;
        if (fields.size() == 3) {
            line.ids = fields[0].split(' ').size();
            for (QByteArray symbol : fields[2].split(' '))
                line.symbols << (symbol.endsWith('*') ? symbol.chopped(1) : symbol);
        }
        lines << line;
    }
    return lines;
}

qsizetype count(const QList<OutputLine> &lines, const QByteArray &symbol)
{
    qsizetype n = 0;
    for (const OutputLine &line : lines)
        n += line.symbols.count(symbol);
    return n;
}

// A line far longer than one model input is read chunk by chunk as the reading loop cuts it: every word is there.
TEST(PhonemizeCommand, LongLinesAreReadWholeChunkByChunk)
{
    const QByteArray line = QByteArray("сәлем ").repeated(2000); // about 12 KB
    const QList<OutputLine> lines = parse(runPhonemize(line + "\n"));
    EXPECT_EQ(lines.size(), ZelmoraTtsChunkSplitter::splitIntoChunks(QString::fromUtf8(line), false).size());
    EXPECT_EQ(count(lines, "s"), 2000); // one s a word
    for (const OutputLine &out : lines)
        EXPECT_LE(out.ids, ZelmoraTtsG2p::kLongestModelInput);
}

// Thirty numbers fit one 160-character chunk, but spelled out they pass the model's limit: the chunk is halved until
// each piece fits, and every number is still read.
TEST(PhonemizeCommand, ChunksTooLongForTheModelAreHalvedUntilTheyFit)
{
    const QByteArray line = QByteArray("1234 ").repeated(30).trimmed(); // мың екі жүз отыз төрт, ø only in төрт
    ASSERT_EQ(ZelmoraTtsChunkSplitter::splitIntoChunks(QString::fromUtf8(line), false).size(), 1);
    const QList<OutputLine> lines = parse(runPhonemize(line + "\n"));
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(count(lines, "ø"), 30);
    for (const OutputLine &out : lines)
        EXPECT_LT(out.ids, ZelmoraTtsG2p::kLongestModelInput);
}

} // namespace
