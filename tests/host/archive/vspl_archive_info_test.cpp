/*
 * Runs the archive listing on files made by the test writer and by the Python tool, with both
 * output streams captured as text. A good archive must give exit code 0 and a listing; a bad one
 * must give 1 and the message of the reader that handled it. Those messages differ between the two
 * kinds, so they also show which reader was chosen.
 */
#include "archive_test_support.h"
#include "host/archive/vspl_archive_info.h"
#include "tests/support/test_paths.h"

#include <QProcess>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
struct Info {
    int exitCode;
    std::string out;
    std::string err;
};

Info infoOf(const std::filesystem::path &file)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = printVsplArchiveInfo(file, out, err);
    return Info {code, out.str(), err.str()};
}
} // namespace

TEST(VsplArchiveInfo, ListsEntriesAndVerifiesEachDigest)
{
    ScratchDir scratch;
    VsplArchiveWriter asr("vospel-asr-v1");
    asr.addEntry("vocab_pel.json", "[\"a\"]").addEntry("vocab_vos.json", "[\"b\"]");
    const Info good = infoOf(asr.writeTo(scratch.file("asr.vspl")));
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_NE(good.out.find("runtimeId: vospel-asr-v1"), std::string::npos);
    EXPECT_NE(good.out.find("vocab_pel.json"), std::string::npos);
    EXPECT_NE(good.out.find("vocab_vos.json"), std::string::npos);
    EXPECT_TRUE(good.err.empty());

    // A well-formed digest that is wrong for the second entry. The first entry still verifies, so
    // the message must name vocab_vos.json, which shows that checking goes on past the first.
    asr.editHeader([](nlohmann::ordered_json &h) { h["entries"][1]["plainSha256"] = std::string(64, 'f'); });
    const Info bad = infoOf(asr.writeTo(scratch.file("asr-bad.vspl")));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "Модель компонентінің хэші сәйкес емес: vocab_vos.json\n");
}

TEST(VsplArchiveInfo, UsesTheReaderOfTheArchivesKind)
{
    ScratchDir scratch;
    VsplArchiveWriter tts("zelmora-tts-v1");
    tts.addEntry("tts_config.json", "{}");
    EXPECT_EQ(infoOf(tts.writeTo(scratch.file("tts.vspl"))).exitCode, 0);

    // The negative length is refused with the synthesis wording, which proves that the reader was
    // chosen by the runtime id in the header.
    tts.editHeader([](nlohmann::ordered_json &h) { h["entries"][0]["plainLength"] = -1; });
    const Info bad = infoOf(tts.writeTo(scratch.file("tts-bad.vspl")));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "TTS модель дерегінің көлемі жарамсыз.\n");

    // An id that belongs to neither kind gets the recognition reader's refusal.
    VsplArchiveWriter foreign("other-runtime");
    const Info other = infoOf(foreign.writeTo(scratch.file("other.vspl")));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "Бұл модель Vospel ASR орындау модулімен үйлеспейді.\n");

    const Info missing = infoOf(scratch.file("missing.vspl"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Модель файлын ашу мүмкін болмады.\n");
}

// tools/vspl_archive.py writes fixtures for other tests and tools; the readers must accept what it writes.
TEST(VsplArchiveInfo, ArchivesOfThePythonWriterOpen)
{
    ScratchDir scratch;
    const std::filesystem::path vocab = scratch.file("vocab.json");
    // The unnamed stream closes at the end of the statement, so the text is on disk before Python
    // reads it.
    std::ofstream(vocab) << "[\"а\",\"ә\"]";
    const std::filesystem::path archive = scratch.file("python.vspl");
    QProcess python;
    python.start("/usr/bin/python3",
        {testPaths::source(QStringLiteral("tools/vspl_archive.py")), QString::fromStdString(archive.string()),
            "vospel-asr-v1", QString::fromStdString("vocab_vos.json=" + vocab.string()), "--header",
            "tdtDurations=[]"});
    // Waits without a time limit. It also fails when the interpreter could not be started, and
    // then the exit code would mean nothing.
    ASSERT_TRUE(python.waitForFinished(-1));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Info info = infoOf(archive);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // The line break straight after the colon shows that no values were listed.
    EXPECT_NE(info.out.find("tdtDurations:\n"), std::string::npos); // present and empty
    EXPECT_NE(info.out.find("vocab_vos.json"), std::string::npos);
}
