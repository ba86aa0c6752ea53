/*
 * Exercises the speech recognition engine on a tiny archive: its construction, its static helpers
 * and whole transcriptions. Construction tests write changed copies of the archive and compare the
 * failure text. Transcription tests share one engine and one run control, built once for the
 * suite, so a test that cancels the control has to reset it. A file is decoded to 16 kHz, cut into
 * windows at quiet places and recognised, with a progress report for each window and one more at
 * the end; several expected numbers follow from that order.
 */
#include "host/archive/vospel_error.h"
#include "host/asr/unicode_text.h"
#include "host/asr/vospel_asr_engine.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "tests/host/asr/asr_test_support.h"
#include "tests/support/vspl_archive_writer.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
// At 16 kHz this is 3.2 s, the value behind the 3.2 and 6.4 s expected further down.
constexpr std::int64_t kWindow = 51200; // the tiny archive's windowSamples

// A file that can't be opened yields an empty vector rather than an error, so a caller that
// depends on the content has to check for it.
std::vector<std::uint8_t> fixtureBytes(const std::string &name)
{
    std::ifstream in(asrFixture(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The tiny archive's entries with the header bent by edit, and entries replaced or left out.
std::filesystem::path writeVariant(const QTemporaryDir &dir, const std::function<void(nlohmann::ordered_json &)> &edit,
    const std::map<std::string, std::string> &replaced = {}, const std::string &left = {})
{
    VsplArchiveWriter writer("vospel-asr-v1");
    writer.header()["pelBlankId"] = 24;
    writer.header()["windowSamples"] = kWindow;
    edit(writer.header());
    for (const char *entry : {"pel_encoder.onnx", "pel_tdt_decoder.onnx", "pel_tdt_joint.onnx",
             "vos_bridge_reader.onnx", "vocab_pel.json", "vocab_vos.json", "knowledge_pack.json"}) {
        if (entry == left)
            continue;
        const auto found = replaced.find(entry);
        if (found != replaced.end())
            writer.addEntry(entry, found->second);
        else
            writer.addEntry(entry, fixtureBytes(entry));
    }
    // The counter lasts for the whole process and gives each variant its own file name, so a test
    // can write several into one directory before opening them.
    static int written = 0;
    return writer.writeTo(
        std::filesystem::path(dir.path().toStdString()) / ("variant" + std::to_string(++written) + ".vspl"));
}

// Turns a failure into one text that a table can compare: a VospelError gives its message, and an
// nlohmann exception gives "json" whatever its wording. Other exception types escape and fail the
// test. The control is cancelled before the engine is built, so the cancellation is already in
// place when loading starts.
std::string constructionFailure(
    const std::filesystem::path &archive, const std::optional<std::string> &sha256 = {}, bool cancelled = false)
{
    auto control = std::make_shared<ZelmoraORTRunControl>();
    if (cancelled)
        control->cancel();
    try {
        VospelAsrEngine engine(archive, sha256, control);
        return "";
    } catch (const VospelError &error) {
        return error.message();
    } catch (const nlohmann::json::exception &) {
        return "json";
    }
}

// Deterministic noise of the given level.
std::vector<float> noise(std::size_t count, float level = 0.3f)
{
    std::vector<float> samples(count);
    std::uint32_t state = 12345;
    for (float &sample : samples) {
        // Unsigned arithmetic wraps at 2^32, so each call repeats the same sequence from the fixed
        // seed, and a longer result starts with a shorter one. The top 24 bits fit a float exactly
        // and are scaled to the range from -1 up to, but not including, 1: 8388608 / 16777216 * 2
        // - 1 is 0.
        state = state * 1664525u + 1013904223u;
        sample = level * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
    }
    return samples;
}

std::string lastCharacters(const std::string &text, std::size_t count)
{
    const std::vector<std::string> characters = unicodeText::characters(text);
    std::string tail;
    // Counts characters, not bytes, since a Cyrillic letter takes two bytes in UTF-8. With 200
    // characters and a count of 180 the copy starts at index 20. A shorter text is taken whole,
    // because the unsigned subtraction would wrap.
    for (std::size_t i = characters.size() > count ? characters.size() - count : 0; i < characters.size(); ++i)
        tail += characters[i];
    return tail;
}

struct ProgressReport {
    double processed;
    double total;
    std::string partial;
};

class VospelAsrEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_engine = new VospelAsrEngine(asrFixture("tiny.vspl"), std::nullopt, control()); }
    static void TearDownTestSuite()
    {
        delete s_engine;
        s_engine = nullptr;
    }
    // The function-local static is created on first use, so it exists when SetUpTestSuite hands it
    // to the engine, and tests reach the same control the engine was given.
    static std::shared_ptr<ZelmoraORTRunControl> control()
    {
        static const auto shared = std::make_shared<ZelmoraORTRunControl>();
        return shared;
    }

    EncodableMap transcribe(const std::filesystem::path &file, std::vector<ProgressReport> *reports = nullptr,
        const VospelAsrEngine::Cancelled &cancelled = {})
    {
        return s_engine->transcribe(
            file, cancelled, {}, [&](double processed, double total, const std::string &partial) {
                if (reports)
                    reports->push_back({processed, total, partial});
            });
    }

    std::filesystem::path wav(const std::vector<float> &samples)
    {
        // The name is fixed, so a second call in the same test replaces the earlier file. Tests
        // don't share the directory, because gtest builds a new fixture object for each.
        const std::filesystem::path path = std::filesystem::path(m_dir.path().toStdString()) / "audio.wav";
        writeFloatWav(path, samples);
        return path;
    }

    static VospelAsrEngine *s_engine;
    QTemporaryDir m_dir;
};
VospelAsrEngine *VospelAsrEngineTest::s_engine = nullptr;

std::string text(const EncodableMap &result, const char *key)
{
    const auto found = result.find(EncodableValue(key));
    return found == result.end() || !found->second.getIf<std::string>() ? "<missing>"
                                                                        : *found->second.getIf<std::string>();
}

// Accepts both numeric types so that one helper serves durations and counts; -1 marks an absent
// key or another type and can't be a real duration or count.
double number(const EncodableMap &result, const char *key)
{
    const auto found = result.find(EncodableValue(key));
    if (found == result.end())
        return -1;
    if (const double *value = found->second.getIf<double>())
        return *value;
    if (const std::int64_t *value = found->second.getIf<std::int64_t>())
        return double(*value);
    return -1;
}
} // namespace

TEST_F(VospelAsrEngineTest, TakesItsParametersFromTheArchive)
{
    EXPECT_EQ(s_engine->modelName(), "vospel-tiny");
    EXPECT_EQ(s_engine->version(), "0.1.0");
    EXPECT_EQ(s_engine->windowSamples(), kWindow);
    const VospelDecodingSetup &setup = s_engine->decodingSetup();
    EXPECT_EQ(setup.pelBlankId, 24);
    EXPECT_EQ(setup.vosBlankId, 0);
    EXPECT_EQ(setup.tdtDurations, (std::vector<std::int64_t> {0, 1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(setup.vosFrameSec, 0.04);
    // Has to stop the test on failure, since index 24 is read next; the blank is the last of the
    // 25 entries, in line with pelBlankId.
    ASSERT_EQ(setup.vocabPel.size(), 25u);
    EXPECT_EQ(setup.vocabPel[24], "<blank>");
    EXPECT_EQ(setup.vocabVos[2], " ");
}

TEST(VospelAsrEngine, ReadsOptionalHeaderValues)
{
    QTemporaryDir dir;
    // Half the time scale doubles the frame from 0.04 to 0.08 s, so the scale acts as a divisor. A
    // scale of 0 must still give a finite length, 0.4 s.
    const struct {
        const char *name;
        std::function<void(nlohmann::ordered_json &)> edit;
        std::vector<std::int64_t> durations;
        double vosFrameSec;
    } rows[] = {
        {"noDurationsMeansZeroToFour", [](nlohmann::ordered_json &h) { h.erase("tdtDurations"); }, {0, 1, 2, 3, 4},
            0.04},
        {"ownDurations",
            [](nlohmann::ordered_json &h) {
                h["tdtDurations"] = {1, 2};
            },
            {1, 2}, 0.04},
        {"halfTimeScale", [](nlohmann::ordered_json &h) { h["vosTimeScale"] = 0.5; }, {0, 1, 2, 3, 4}, 0.08},
        {"zeroTimeScale", [](nlohmann::ordered_json &h) { h["vosTimeScale"] = 0; }, {0, 1, 2, 3, 4}, 0.4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const VospelAsrEngine engine(
            writeVariant(dir, row.edit), std::nullopt, std::make_shared<ZelmoraORTRunControl>());
        EXPECT_EQ(engine.decodingSetup().tdtDurations, row.durations);
        EXPECT_NEAR(engine.decodingSetup().vosFrameSec, row.vosFrameSec, 1e-12);
    }
}

TEST(VospelAsrEngine, RefusesBrokenArchivesWhole)
{
    QTemporaryDir dir;
    const auto same = [](nlohmann::ordered_json &) {};
    // Well-formed JSON without one of the required keys, so the failure comes from looking up the
    // key and not from parsing.
    const std::string packWithoutAcronyms
        = R"({"properNouns": [], "hyphenatedCompounds": [], "homonyms": {}, "alwaysSplitTypos": {}})";
    // Building this table writes the variants. windowSamples has to be above 400, which the rows
    // for 400 and 401 pin from both sides. In the last row, 2^62 + 1000 samples of four bytes make
    // 2^64 + 4000, which wraps to 4000 bytes, so the limit has to apply to the sample count and
    // not to the product.
    const struct {
        const char *name;
        std::filesystem::path archive;
        std::optional<std::string> sha256;
        bool cancelled;
        std::string failure;
    } rows[] = {
        {"sound", writeVariant(dir, same), std::nullopt, false, ""},
        {"cancelledBeforehand", writeVariant(dir, same), std::nullopt, true, "Тану тоқтатылды."},
        {"missingFile", std::filesystem::path(dir.path().toStdString()) / "none.vspl", std::nullopt, false,
            "Модель файлын ашу мүмкін болмады."},
        {"hashMismatch", writeVariant(dir, same), std::string(64, '0'), false, "Модель файлының бүтіндігі расталмады."},
        {"missingVocabulary", writeVariant(dir, same, {}, "vocab_vos.json"), std::nullopt, false,
            "Модель ішіндегі компонент табылмады: vocab_vos.json"},
        {"vocabularyNotStrings", writeVariant(dir, same, {{"vocab_pel.json", "[1, 2]"}}), std::nullopt, false, "json"},
        {"knowledgePackWithoutKey", writeVariant(dir, same, {{"knowledge_pack.json", packWithoutAcronyms}}),
            std::nullopt, false, "json"},
        {"emptyDurations",
            writeVariant(dir, [](nlohmann::ordered_json &h) { h["tdtDurations"] = nlohmann::json::array(); }),
            std::nullopt, false, "Модель параметрлері жарамсыз: tdtDurations."},
        {"windowOf400", writeVariant(dir, [](nlohmann::ordered_json &h) { h["windowSamples"] = 400; }), std::nullopt,
            false, "Модель параметрлері жарамсыз: windowSamples."},
        {"windowOf401", writeVariant(dir, [](nlohmann::ordered_json &h) { h["windowSamples"] = 401; }), std::nullopt,
            false, ""},
        // Its bytes (four per sample) would wrap to a small buffer that the window's samples overrun.
        {"windowPastAnyBuffer",
            writeVariant(dir, [](nlohmann::ordered_json &h) { h["windowSamples"] = (std::int64_t(1) << 62) + 1000; }),
            std::nullopt, false, "Модель параметрлері жарамсыз: windowSamples."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(constructionFailure(row.archive, row.sha256, row.cancelled), row.failure);
    }
}

// Fixed fault: the knowledge pack's bytes stayed in memory after decoding, unlike the vocabularies'.
TEST(VospelAsrEngine, WipesDecodedJsonEntriesWhetherDecodingSucceedsOrFails)
{
    const auto bytesOf = [](const std::string &text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    const struct {
        const char *name;
        std::vector<std::uint8_t> bytes;
        bool pack;
        bool decodes;
    } rows[] = {
        {"vocabulary", fixtureBytes("vocab_pel.json"), false, true},
        {"vocabularyNotStrings", bytesOf("[1, 2]"), false, false},
        {"knowledgePack", fixtureBytes("knowledge_pack.json"), true, true},
        {"knowledgePackNotJson", bytesOf(R"({"properNouns": [)"), true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> bytes = row.bytes;
        // An empty buffer would equal the expected zeros without having been wiped.
        ASSERT_FALSE(bytes.empty());
        bool decoded = true;
        try {
            if (row.pack)
                VospelAsrEngine::decodeKnowledgePack(bytes);
            else
                VospelAsrEngine::decodeVocabulary(bytes);
        } catch (const nlohmann::json::exception &) {
            decoded = false;
        }
        EXPECT_EQ(decoded, row.decodes);
        // The size must stay the same too: the bytes are zeroed in place, and a cleared vector
        // wouldn't pass. The rows that throw prove that this also happens when an exception leaves
        // the decoder.
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(row.bytes.size(), 0));
    }
}

// Pins both sides of the step between 5 and 6 processors, and shows that the result is still 2 on
// a single processor and no more than 4 on 64.
TEST(VospelAsrEngine, GivesLargeModelsFourThreadsFromSixProcessors)
{
    EXPECT_EQ(VospelAsrEngine::largeModelThreads(1), 2);
    EXPECT_EQ(VospelAsrEngine::largeModelThreads(5), 2);
    EXPECT_EQ(VospelAsrEngine::largeModelThreads(6), 4);
    EXPECT_EQ(VospelAsrEngine::largeModelThreads(64), 4);
}

TEST(VospelAsrEngine, CutsWindowsInTheQuietestFrameOfTheLastTwoSeconds)
{
    const auto loudWith = [](std::size_t count, std::vector<std::size_t> quietFrames) {
        std::vector<float> samples(count, 0.5f);
        for (const std::size_t start : quietFrames)
            std::fill_n(samples.begin() + std::ptrdiff_t(start), 800, 0.0f);
        return samples;
    };
    // The result is a length counted from start, and the cut falls in the middle of the chosen
    // 800-sample frame. With a limit of 48000 and more audio than that, the search begins at 48000
    // - 32000 = 16000: silence at 20000 gives 20400, silence at 8000 is passed over, and evenly
    // loud audio gives 16400. From start 5000, silence at 25000 again gives 20400. A limit too
    // short to hold a frame still gives a positive length.
    const struct {
        const char *name;
        std::vector<float> samples;
        std::int64_t start;
        std::int64_t maxCount;
        std::int64_t length;
    } rows[] = {
        {"restShorterThanAWindow", loudWith(1000, {}), 200, 2000, 800},
        {"exactlyOneWindowHasNoSearch", loudWith(48000, {20000}), 0, 48000, 20400},
        {"quietFrameInTheTail", loudWith(60000, {20000}), 0, 48000, 20400},
        {"quietFrameBeforeTheTailIgnored", loudWith(60000, {8000}), 0, 48000, 16400},
        {"equalFramesEarliestWins", loudWith(60000, {20000, 30000}), 0, 48000, 20400},
        {"allEqualCutsInTheFirstTailFrame", loudWith(60000, {}), 0, 48000, 16400},
        {"windowBelow32000SearchesFromItsStart", loudWith(20000, {800}), 0, 8000, 1200},
        {"searchRelativeToTheStart", loudWith(80000, {5000 + 20000}), 5000, 48000, 20400},
        {"windowShorterThanAFrame", loudWith(5000, {}), 0, 500, 100},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VospelAsrEngine::findPauseBoundary(row.samples, row.start, row.maxCount), row.length);
    }
}

TEST(VospelAsrEngine, ReadsFloatsFromWholeFourByteGroups)
{
    const float values[] = {1.5f, -2.0f};
    // Nine bytes hold two floats and one byte left over, which is dropped; three bytes hold no
    // float at all.
    std::vector<std::uint8_t> bytes(9, 0xFF);
    std::memcpy(bytes.data(), values, sizeof values);
    EXPECT_EQ(VospelAsrEngine::toFloatArray(bytes), (std::vector<float> {1.5f, -2.0f}));
    EXPECT_TRUE(VospelAsrEngine::toFloatArray(std::vector<std::uint8_t>(3, 1)).empty());
    EXPECT_TRUE(VospelAsrEngine::toFloatArray({}).empty());
}

TEST_F(VospelAsrEngineTest, EmptyAudioGivesFiveKeysAndNoProgress)
{
    std::vector<ProgressReport> reports;
    const EncodableMap result = transcribe(wav({}), &reports);
    // Comparing the whole map also proves that version is absent here, although results for
    // non-empty audio carry it.
    EXPECT_EQ(result,
        (EncodableMap {{"text", ""}, {"rawText", ""}, {"duration", 0.0}, {"segments", 0}, {"model", "vospel-tiny"}}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(VospelAsrEngineTest, ReportsEveryWindowAndSkipsShortAndSilentOnes)
{
    std::vector<float> oneMore = noise(kWindow + 1);
    std::fill_n(oneMore.begin() + 40000, 800, 0.0f); // the pause the first window ends in
    // Each row lists where its windows end, in seconds, then the total once more for the closing
    // report. In 60000 silent samples the search starts at 51200 - 32000 = 19200, so the first
    // window ends at 19600; the remaining 40400 fit one window and end at 60000 / 16000 = 3.75.
    // Skipped windows are reported as well: 2399 samples give two reports and no text.
    const struct {
        const char *name;
        std::vector<float> samples;
        std::vector<double> processed;
        bool recognised;
    } rows[] = {
        {"shorterThanTheMinimum", noise(2399), {2399 / 16000.0, 2399 / 16000.0}, false},
        {"silentThroughout", std::vector<float>(60000, 0.0f), {19600 / 16000.0, 3.75, 3.75}, false},
        {"exactlyOneWindow", noise(kWindow), {3.2, 3.2}, true},
        {"oneSampleMoreIsCutAtThePause", oneMore, {40400 / 16000.0, (kWindow + 1) / 16000.0, (kWindow + 1) / 16000.0},
            true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ProgressReport> reports;
        const EncodableMap result = transcribe(wav(row.samples), &reports);
        const double total = double(row.samples.size()) / 16000.0;
        EXPECT_DOUBLE_EQ(number(result, "duration"), total);
        EXPECT_EQ(text(result, "model"), "vospel-tiny");
        EXPECT_EQ(text(result, "version"), "0.1.0");
        // Stops the test on a mismatch, because the loop indexes both lists and reports.back()
        // needs an entry.
        ASSERT_EQ(reports.size(), row.processed.size());
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_DOUBLE_EQ(reports[i].processed, row.processed[i]);
            EXPECT_DOUBLE_EQ(reports[i].total, total);
        }
        if (!row.recognised) {
            EXPECT_EQ(text(result, "text"), "");
            EXPECT_EQ(text(result, "rawText"), "");
            EXPECT_EQ(number(result, "segments"), 0);
        }
        EXPECT_EQ(reports.back().partial, lastCharacters(text(result, "text"), 180));
    }
}

TEST_F(VospelAsrEngineTest, TranscribesSpokenAudioStablyFromSoundAndVideoFiles)
{
    for (const char *file : {"speech.wav", "speech.mp4"}) {
        SCOPED_TRACE(file);
        std::vector<ProgressReport> reports;
        const EncodableMap first = transcribe(asrFixture(file), &reports);
        EXPECT_NEAR(number(first, "duration"), 5.37, 0.1);
        EXPECT_GE(number(first, "segments"), 1);
        EXPECT_FALSE(text(first, "text").empty());
        EXPECT_FALSE(text(first, "rawText").empty());
        EXPECT_EQ(reports.back().partial, lastCharacters(text(first, "text"), 180));
        // A second run on the shared engine must give an equal map, so nothing from the first may
        // carry over into it.
        EXPECT_EQ(transcribe(asrFixture(file)), first);
    }
}

TEST_F(VospelAsrEngineTest, PartialTextIsTheEndOfTheTextSoFar)
{
    std::vector<ProgressReport> reports;
    const EncodableMap result = transcribe(wav(noise(16000 * 40)), &reports);
    const std::string all = text(result, "text");
    ASSERT_GT(unicodeText::characterCount(all), 180u) << "the fixture must say more than a partial holds";
    for (const ProgressReport &report : reports)
        EXPECT_LE(unicodeText::characterCount(report.partial), 180u);
    EXPECT_EQ(reports.back().partial, lastCharacters(all, 180));
}

TEST_F(VospelAsrEngineTest, StopsWhenCancelledAndStaysUsable)
{
    const std::filesystem::path audio = wav(noise(kWindow * 2));
    // A callback that is true from the start stops the file decoding, which gives the short
    // message. Once windows are being processed the message is longer, both when the callback
    // turns true after the first report and when the control was cancelled beforehand. Cancelling
    // the control alone therefore doesn't stop the decoding.
    const struct {
        const char *name;
        bool cancelFromTheStart;
        bool cancelControl;
        std::size_t reportsBeforeCancel;
        std::string message;
    } rows[] = {
        {"whileDecodingTheFile", true, false, 0, "Тану тоқтатылды."},
        {"betweenWindows", false, false, 1, "Тану тоқтатылды. Аудио жазбалар сақталды."},
        {"controlAtTheFirstWindow", false, true, 0, "Тану тоқтатылды. Аудио жазбалар сақталды."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        bool cancel = row.cancelFromTheStart;
        if (row.cancelControl)
            control()->cancel();
        std::vector<ProgressReport> reports;
        try {
            s_engine->transcribe(
                audio, [&] { return cancel; }, {},
                [&](double, double, const std::string &) {
                    reports.push_back({});
                    cancel = true;
                });
            ADD_FAILURE() << "not cancelled";
        } catch (const VospelError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
        EXPECT_EQ(reports.size(), row.reportsBeforeCancel);
        // The control belongs to the whole suite; left cancelled, it would stop the next row and
        // the full transcription that follows the loop.
        control()->reset();
    }
    EXPECT_DOUBLE_EQ(number(transcribe(audio), "duration"), 6.4);
}

TEST_F(VospelAsrEngineTest, FilesWithoutSoundFail)
{
    // The decoder's error has to reach the caller of transcribe unchanged: the message is the one
    // decodeTo16kMono gives for a video without sound and for a missing file.
    for (const std::filesystem::path &file : {asrFixture("video_only.mp4"), asrFixture("no-such-file.wav")}) {
        SCOPED_TRACE(file.filename().string());
        try {
            transcribe(file);
            ADD_FAILURE() << "transcribed";
        } catch (const VospelError &error) {
            EXPECT_EQ(error.message(), "Файлда дыбыс жолы табылмады.");
        }
    }
}
