#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray runPhonemize(const QByteArray &input, const QStringList &args = {})
{
    QProcess tool;
    tool.start(
        QStringLiteral(ZELMORA_TEST_BUILD_DIR "/bin/zelmora-tool"), QStringList {QStringLiteral("phonemize")} + args);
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

} // namespace
