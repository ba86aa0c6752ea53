/*
 * Checks both archive readers against archives that the test writer bends in one respect at a
 * time. A table of failures runs once for each kind: the archive is built, bent, cut if asked,
 * written and opened, and the reader's message is compared with that kind's text. Failures in
 * decoding the header are tested apart, because they come out as JSON exceptions and not as reader
 * errors. The remaining tests cover what must be accepted, the recognition parameters, sessions
 * made from entries, and the file digest. Descriptor counts around failing opens show that nothing
 * stays open.
 */
#include "archive_test_support.h"
#include "host/archive/vospel_error.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/inference/zelmora_ort_in_memory_session.h"
#include "tests/support/test_models.h"

#include <QProcess>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace {
using Json = nlohmann::ordered_json;
// 2^62 still fits a signed 64-bit number, while 2^63 is one past its maximum. Between them they
// reach both sides of a signed conversion.
constexpr std::uint64_t k2Pow62 = std::uint64_t(1) << 62;
constexpr std::uint64_t k2Pow63 = std::uint64_t(1) << 63;

// Each entry of /proc/self/fd is one open descriptor, which ties this to Linux. The listing itself
// holds one while it runs, but that is counted in every call alike, so two results can be
// compared.
std::size_t openDescriptors()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

// Opens the archive with the reader of the kind, reads the entry when one is named, and answers the reader's
// message, or "" when everything succeeded.
std::string messageOf(const ArchiveKind &kind, const std::filesystem::path &file,
    const std::optional<std::string> &expectedSha256, const char *entry)
{
    try {
        // Compares the pointers and not the text, so kind must be one of the two shared constants.
        if (kind.runtimeId == kRecognitionKind.runtimeId) {
            const VsplArchiveReader reader(file, expectedSha256);
            // Without an entry name only the opening is tested. The reader is destroyed before the
            // function returns, so the caller can count descriptors straight afterwards.
            if (entry)
                reader.readEntryData(entry);
        } else {
            const ZelmoraTtsArchiveReader reader(file, expectedSha256);
            if (entry)
                reader.readEntryData(entry);
        }
        return {};
    } catch (const VospelError &error) {
        // Each reader must throw its own error type. Exceptions of other types, such as those of
        // the JSON library, are not caught here and fail the test.
        EXPECT_EQ(&kind, &kRecognitionKind) << "a recognition error from the synthesis reader";
        return error.message();
    } catch (const ZelmoraTtsError &error) {
        EXPECT_EQ(&kind, &kSynthesisKind) << "a synthesis error from the recognition reader";
        EXPECT_FALSE(error.isCancelled());
        return error.message();
    }
}

enum class FileKind { Archive, Missing, Directory };

// One way to spoil an archive and the message it must give. The fields with defaults come last, so
// a row states only what differs from a whole archive that is opened without a digest.
struct FailureRow {
    const char *name;
    // Changes the writer before the bytes are built. It is given the kind because some changes,
    // such as the foreign runtime id, depend on it.
    std::function<void(VsplArchiveWriter &, const ArchiveKind &)> bend;
    // A pointer to a member, so one row serves both kinds: applied to kind.texts it picks that
    // reader's own wording.
    const char *VsplContainerTexts::*message;
    const char *entry = nullptr; // read after opening; the failure is the read's
    std::string suffix = {}; // what follows the message (entry name, error number)
    // With no value the reader is given no digest to check. An empty text is a marker that the
    // test replaces with a digest computed from the built bytes.
    std::optional<std::string> expectedSha256 = std::nullopt;
    FileKind file = FileKind::Archive;
    // The default is larger than any archive, so the smaller of the two sizes keeps it whole.
    std::size_t keepBytes = SIZE_MAX; // cut the archive after this many bytes
};

// Needs an entry to be there already; in these tests the first one is a.json.
void setEntry(Json &header, const char *key, const Json &value)
{
    header["entries"][0][key] = value;
}

// Built once, on the first call, and never changed. The parameters are indices into this table, so
// its order must be the same for the test and for its name.
const std::vector<FailureRow> &failureRows()
{
    using T = VsplContainerTexts;
    // Leaves the archive good, so the failure comes from the cut, the expected digest, the entry
    // name or the kind of file.
    auto none = [](VsplArchiveWriter &, const ArchiveKind &) {};
    // The preamble is 16 bytes: 8 of magic, 4 of version and 4 of header length. So 15 bytes fall
    // one short of it, and 40 hold it but not the whole header. A declared header length of 0 or
    // 16777217 is refused as a version problem. 16777216 is the largest allowed, so it passes that
    // test and fails only because the file is shorter.
    static const std::vector<FailureRow> rows {
        {"emptyFile", none, &T::incomplete, nullptr, {}, std::nullopt, FileKind::Archive, 0},
        {"shorterThanPreamble", none, &T::incomplete, nullptr, {}, std::nullopt, FileKind::Archive, 15},
        {"headerCutShort", none, &T::incomplete, nullptr, {}, std::nullopt, FileKind::Archive, 40},
        {"foreignMagic", [](VsplArchiveWriter &w, const ArchiveKind &) { w.setMagic("VSPLENC2"); }, &T::format},
        {"formatVersion2", [](VsplArchiveWriter &w, const ArchiveKind &) { w.setFormatVersion(2); }, &T::version},
        {"formatVersion0", [](VsplArchiveWriter &w, const ArchiveKind &) { w.setFormatVersion(0); }, &T::version},
        {"headerLength0", [](VsplArchiveWriter &w, const ArchiveKind &) { w.setDeclaredHeaderLength(0); }, &T::version},
        {"headerLength16777217",
            [](VsplArchiveWriter &w, const ArchiveKind &) { w.setDeclaredHeaderLength(16'777'217); }, &T::version},
        {"headerLengthPastTheFile",
            [](VsplArchiveWriter &w, const ArchiveKind &) { w.setDeclaredHeaderLength(16'777'216); }, &T::incomplete},
        {"schemaVersion2", [](VsplArchiveWriter &w, const ArchiveKind &) { w.header()["schemaVersion"] = 2; },
            &T::runtime},
        {"foreignRuntimeId",
            [](VsplArchiveWriter &w, const ArchiveKind &kind) { w.header()["runtimeId"] = kind.foreignRuntimeId; },
            &T::runtime},
        {"runtimeIdInOtherCase",
            [](VsplArchiveWriter &w, const ArchiveKind &kind) {
                // The id is compared with its case, so the same letters in capitals count as
                // foreign.
                std::string id = kind.runtimeId;
                std::transform(id.begin(), id.end(), id.begin(), ::toupper);
                w.header()["runtimeId"] = id;
            },
            &T::runtime},
        {"duplicateEntryName",
            [](VsplArchiveWriter &w, const ArchiveKind &) { w.addEntry("a.json", std::string_view("[2]")); },
            &T::format},
        {"wholeFileDigestDiffers", none, &T::integrity, nullptr, {}, std::string(64, '0')},
        {"expectationWithSpaces", none, &T::integrity, nullptr, {}, "" /* filled with the real digest + " " */},
        {"missingFileWithExpectation", none, &T::notFound, nullptr, {}, std::string(64, '0'), FileKind::Missing},
        {"missingFileWithoutExpectation", none, &T::open, nullptr, {}, std::nullopt, FileKind::Missing},
        {"directoryRead", none, &T::read, nullptr, std::to_string(EISDIR) + ").", std::nullopt, FileKind::Directory},
        {"directoryDigest", none, &T::digest, nullptr, std::to_string(EISDIR) + ").", std::string(64, '0'),
            FileKind::Directory},
        {"entryMissing", none, &T::entryMissing, "missing.onnx", "missing.onnx"},
        {"entryDigestDiffers",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // Right in form but wrong in value. The mismatch is found when the entry is read,
                // and the message ends with the entry's name.
                w.editHeader([](Json &h) { setEntry(h, "plainSha256", std::string(64, 'a')); });
            },
            &T::entryDigest, "a.json", "a.json"},
        {"plainLengthNegative",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // A negative length has a message of its own, apart from the one for data that
                // runs past the end.
                w.editHeader([](Json &h) { setEntry(h, "plainLength", -1); });
            },
            &T::size, "a.json"},
        {"plainLengthPastTheEnd",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // The payload "[1]" has 3 bytes, so a length of 4 asks for a single byte too many.
                w.editHeader([](Json &h) { setEntry(h, "plainLength", 4); });
            },
            &T::incomplete, "a.json"},
        {"offsetPastTheEnd",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                w.editHeader([](Json &h) { setEntry(h, "offset", 1'000'000); });
            },
            &T::incomplete, "a.json"},
        // Hostile claims: refused before anything is allocated (the suite also runs under AddressSanitizer).
        {"plainLength2Pow62",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // Positive even as a signed number, so a test for negative lengths does not catch
                // it. Only a comparison with the size of the file does.
                w.editHeader([](Json &h) { setEntry(h, "plainLength", k2Pow62); });
            },
            &T::incomplete, "a.json"},
        {"plainLengthInt64Max",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // Adding anything above zero to this length overflows a signed 64-bit sum, so the
                // bounds cannot be tested by such an addition.
                w.editHeader([](Json &h) { setEntry(h, "plainLength", INT64_MAX); });
            },
            &T::incomplete, "a.json"},
        {"offset2Pow63",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // Converted to a signed number this offset would turn negative and could pass a
                // test that looks only for values that are too large.
                w.editHeader([](Json &h) { setEntry(h, "offset", k2Pow63); });
            },
            &T::incomplete, "a.json"},
        {"offsetUInt64Max",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // In unsigned arithmetic this offset plus the 3 bytes of the entry wraps round to
                // 2, which would look like a place inside the file.
                w.editHeader([](Json &h) { setEntry(h, "offset", UINT64_MAX); });
            },
            &T::incomplete, "a.json"},
        {"bytesReachPastInt64Max",
            [](VsplArchiveWriter &w, const ArchiveKind &) {
                // The offset itself still fits a signed number, but with the 3 bytes of the entry
                // the end is 2^63 + 1. This catches a test that looks at the start alone.
                w.editHeader([](Json &h) { setEntry(h, "offset", k2Pow63 - 2); });
            },
            &T::incomplete, "a.json"},
    };
    return rows;
}

// The kind is passed by address, since messageOf tells the two kinds apart by identity.
class ArchiveFailures : public testing::TestWithParam<std::tuple<const ArchiveKind *, std::size_t>> { };

TEST_P(ArchiveFailures, GiveTheReadersExactMessage)
{
    const ArchiveKind &kind = *std::get<0>(GetParam());
    const FailureRow &row = failureRows()[std::get<1>(GetParam())];
    ScratchDir scratch;
    std::filesystem::path file = scratch.file("model.vspl");
    VsplArchiveWriter writer(kind.runtimeId);
    writer.addEntry("a.json", std::string_view("[1]"));
    // The entry is added first because many rows edit entries[0], and the duplicate row adds a
    // second a.json beside it.
    row.bend(writer, kind);
    std::vector<std::uint8_t> bytes = writer.build();
    // The minimum keeps resize from growing the archive with zero bytes when a row asks for no
    // cut.
    bytes.resize(std::min(bytes.size(), row.keepBytes));
    std::optional<std::string> expected = row.expectedSha256;
    // The digest is right for these bytes except for the space after it. The refusal shows that
    // the expectation is not trimmed before it is compared.
    if (expected && expected->empty())
        expected = VsplArchiveWriter::sha256Hex(bytes) + " ";
    if (row.file == FileKind::Archive) {
        // The unnamed stream is closed at the end of the statement, so the reader finds the
        // complete file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    } else if (row.file == FileKind::Directory) {
        // A folder can be opened for reading on Linux, but reading it fails with EISDIR. With an
        // expected digest the failure comes while hashing, without one while reading the preamble,
        // so two rows get different messages.
        file = scratch.file("folder.vspl");
        std::filesystem::create_directories(file / "inside");
    }

    // Counted after the files are written and closed, so a difference can come only from the
    // reader.
    const std::size_t descriptors = openDescriptors();
    EXPECT_EQ(messageOf(kind, file, expected, row.entry), kind.texts.*row.message + row.suffix);
    EXPECT_EQ(openDescriptors(), descriptors); // nothing left open
}

std::string rowName(const testing::TestParamInfo<ArchiveFailures::ParamType> &info)
{
    // Gives names such as recognition_emptyFile. GoogleTest takes only letters, digits and
    // underscores here, and each name may occur once, so the row names must keep to that.
    return std::string(std::get<0>(info.param)->name) + "_" + failureRows()[std::get<1>(info.param)].name;
}

std::vector<std::size_t> everyRow()
{
    // Takes its size from the table, so a new row is run for both kinds without another change.
    std::vector<std::size_t> indices(failureRows().size());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveFailures,
    testing::Combine(testing::Values(&kRecognitionKind, &kSynthesisKind), testing::ValuesIn(everyRow())), rowName);

TEST(ArchiveReaders, EachRefusesAnArchiveOfTheOtherKind)
{
    ScratchDir scratch;
    const auto tts = VsplArchiveWriter("zelmora-tts-v1").addEntry("a.json", "[]").writeTo(scratch.file("tts.vspl"));
    const auto asr = VsplArchiveWriter("vospel-asr-v1").addEntry("a.json", "[]").writeTo(scratch.file("asr.vspl"));
    // The synthesis header lacks the recogniser's keys: still refused as foreign, not as undecodable.
    EXPECT_EQ(
        messageOf(kRecognitionKind, tts, std::nullopt, nullptr), "Бұл модель Vospel ASR орындау модулімен үйлеспейді.");
    EXPECT_EQ(
        messageOf(kSynthesisKind, asr, std::nullopt, nullptr), "Бұл модель Zelmora TTS орындау модулімен үйлеспейді.");
}

TEST(ArchiveReaders, OpenWhatTheFormatAllows)
{
    ScratchDir scratch;
    const std::vector<std::uint8_t> payload = VsplArchiveWriter::bytesOf("{\"k\":1}");
    VsplArchiveWriter writer("vospel-asr-v1");
    // The second entry has no bytes at all. It must still be listed and read back as empty data.
    writer.addEntry("upper.json", payload).addEntry("empty.bin", std::vector<std::uint8_t>());
    // Keys the reader does not know are ignored, both here in the header and below in an entry.
    writer.header()["futureKey"] = {{"nested", true}};
    writer.editHeader([&payload](Json &h) {
        // The digest of an entry is accepted in capitals, although the writer's own is in lower
        // case.
        h["entries"][0]["plainSha256"] = [&] {
            std::string upper = VsplArchiveWriter::sha256Hex(payload);
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            return upper;
        }();
        h["entries"][0]["extra"] = "ignored";
        h["entries"][1]["offset"] = k2Pow62; // never touched: nothing to read
    });
    const auto file = writer.writeTo(scratch.file("model.vspl"));
    // The digest of the whole file is likewise accepted in capitals as an expectation.
    std::string upperDigest = VsplArchiveReader::sha256File(file);
    std::transform(upperDigest.begin(), upperDigest.end(), upperDigest.begin(), ::toupper);

    for (const std::optional<std::string> &expectation :
        {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(upperDigest)}) {
        const VsplArchiveReader reader(file, expectation);
        EXPECT_EQ(reader.readEntryData("upper.json"), payload);
        EXPECT_TRUE(reader.readEntryData("empty.bin").empty());
        // Both entries must be in the map, including the one whose offset lies far past the end of
        // the file.
        EXPECT_EQ(reader.entryMap().size(), 2u);
        EXPECT_EQ(reader.header().modelName, "test-model");
    }
}

TEST(ArchiveReaders, HeaderOfTheLargestLengthIsAccepted)
{
    ScratchDir scratch;
    // The upper side of the limit: this length is refused in the failure table only because that
    // file is too short. Here the header is padded to the full 16777216 bytes and must open, with
    // its entry still found behind it.
    const auto file = VsplArchiveWriter("zelmora-tts-v1")
                          .addEntry("a.json", "[1]")
                          .padHeaderTo(16'777'216)
                          .writeTo(scratch.file("big-header.vspl"));
    const ZelmoraTtsArchiveReader reader(file, std::nullopt);
    EXPECT_EQ(reader.readEntryData("a.json"), VsplArchiveWriter::bytesOf("[1]"));
}

TEST(ArchiveReaders, EmptyEntryListOpensAndEveryReadMisses)
{
    ScratchDir scratch;
    const auto file = VsplArchiveWriter("zelmora-tts-v1").writeTo(scratch.file("empty.vspl"));
    const ZelmoraTtsArchiveReader reader(file, std::nullopt);
    // An archive without entries is no error when it is opened. The failure comes with the first
    // read, which names the entry asked for.
    EXPECT_TRUE(reader.entryMap().empty());
    EXPECT_EQ(messageOf(kSynthesisKind, file, std::nullopt, "tts_config.json"),
        "TTS модель компоненті табылмады: tts_config.json");
}

TEST(ArchiveReaders, HeaderDecodingFailuresAreTheDecodersOwn)
{
    // The first row writes a JSON string, which is valid text but no object. The number rows mark
    // where the types differ: a negative offset is refused here on decoding, while a negative
    // plainLength opens and fails only when it is read. For values past the signed maximum it is
    // the other way round, with plainLength refused here and the offset refused on reading.
    const struct {
        const char *name;
        std::function<void(VsplArchiveWriter &)> bend;
    } rows[] = {
        {"notJson", [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { h = "not an object"; }); }},
        {"missingModelName", [](VsplArchiveWriter &w) { w.header().erase("modelName"); }},
        {"missingWindowSamples", [](VsplArchiveWriter &w) { w.header().erase("windowSamples"); }},
        {"missingEntries", [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { h.erase("entries"); }); }},
        {"entryWithoutDigest",
            [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { h["entries"][0].erase("plainSha256"); }); }},
        {"offsetAsText", [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { setEntry(h, "offset", "16"); }); }},
        {"negativeOffset", [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { setEntry(h, "offset", -16); }); }},
        {"plainLengthPastInt64",
            [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { setEntry(h, "plainLength", UINT64_MAX); }); }},
        {"fractionalLength",
            [](VsplArchiveWriter &w) { w.editHeader([](Json &h) { setEntry(h, "plainLength", 3.5); }); }},
        {"durationsNotIntegers",
            [](VsplArchiveWriter &w) {
                // One text among the numbers spoils the whole list; it is neither skipped nor
                // converted.
                w.header()["tdtDurations"] = {1, "2"};
            }},
        {"timeScaleAsText", [](VsplArchiveWriter &w) { w.header()["vosTimeScale"] = "1.0"; }},
    };
    ScratchDir scratch;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        VsplArchiveWriter writer("vospel-asr-v1");
        writer.addEntry("a.json", "[1]");
        row.bend(writer);
        const auto file = writer.writeTo(scratch.file("model.vspl"));
        // When a constructor throws, the destructor of that object does not run. The open file
        // must therefore be released by a member or a local, and the count below checks that.
        const std::size_t descriptors = openDescriptors();
        EXPECT_THROW(VsplArchiveReader(file, std::nullopt), nlohmann::json::exception);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
    // A header that is not JSON text at all.
    const auto garbage = scratch.file("garbage.vspl");
    // Written by hand as magic, version 1 and header length 3, low byte first, and then the 3
    // bytes "{x}". The explicit size of 8 is needed because the text holds zero bytes and would
    // otherwise end at the first one.
    std::ofstream(garbage, std::ios::binary) << "VSPLENC1" << std::string("\x01\0\0\0\x03\0\0\0", 8) << "{x}";
    EXPECT_THROW(ZelmoraTtsArchiveReader(garbage, std::nullopt), nlohmann::json::parse_error);
}

TEST(VsplHeader, RecognitionParameters)
{
    // A missing or null duration list falls back to 0 to 4, while an empty list is kept as given.
    // The frame lengths fit 0.04 divided by the time scale, with the scale raised to at least 0.1:
    // a scale of 0.2 gives 0.2 s, and 0.05, 0 or -3.5 all give 0.04 / 0.1 = 0.4 s. The floor keeps
    // a zero or negative scale from giving an endless or negative frame.
    const struct {
        const char *name;
        std::function<void(Json &)> bend;
        std::vector<std::int64_t> durations;
        bool durationsPresent;
        double frameSeconds;
    } rows[] = {
        {"durationsAbsent", [](Json &h) { h.erase("tdtDurations"); }, {0, 1, 2, 3, 4}, false, 0.04},
        {"durationsNull", [](Json &h) { h["tdtDurations"] = nullptr; }, {0, 1, 2, 3, 4}, false, 0.04},
        {"durationsEmptyStayEmpty", [](Json &h) { h["tdtDurations"] = Json::array(); }, {}, true, 0.04},
        {"durationsGiven",
            [](Json &h) {
                h["tdtDurations"] = {0, 2, 4};
            },
            {0, 2, 4}, true, 0.04},
        {"timeScaleZero", [](Json &h) { h["vosTimeScale"] = 0; }, {0, 1, 2, 3, 4}, true, 0.4},
        {"timeScaleNegative", [](Json &h) { h["vosTimeScale"] = -3.5; }, {0, 1, 2, 3, 4}, true, 0.4},
        {"timeScaleBelowFloor", [](Json &h) { h["vosTimeScale"] = 0.05; }, {0, 1, 2, 3, 4}, true, 0.4},
        {"timeScaleAtFloor", [](Json &h) { h["vosTimeScale"] = 0.1; }, {0, 1, 2, 3, 4}, true, 0.4},
        {"timeScaleAboveFloor", [](Json &h) { h["vosTimeScale"] = 0.2; }, {0, 1, 2, 3, 4}, true, 0.2},
    };
    ScratchDir scratch;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        VsplArchiveWriter writer("vospel-asr-v1");
        row.bend(writer.header());
        const VsplArchiveReader reader(writer.writeTo(scratch.file("model.vspl")), std::nullopt);
        EXPECT_EQ(reader.header().tdtDurations.has_value(), row.durationsPresent);
        // tdtDurations keeps what the header said, and the default comes in only through this
        // method. That is why absence and the resulting list are checked apart.
        EXPECT_EQ(reader.header().tdtDurationsOrDefault(), row.durations);
        EXPECT_DOUBLE_EQ(reader.header().vosFrameSeconds(), row.frameSeconds);
        EXPECT_EQ(reader.header().windowSamples, 160000);
        EXPECT_EQ(reader.header().pelBlankId, 1024);
    }
}

TEST(VsplArchiveReader, SessionsComeFromEntriesAndFailuresLeaveTheReaderUsable)
{
    ScratchDir scratch;
    const auto file = VsplArchiveWriter("vospel-asr-v1")
                          .addEntry("pel_encoder.onnx", readTestModel("identity_dynamic.onnx"))
                          .addEntry("broken.onnx", readTestModel("garbage.onnx"))
                          .addEntry("vocab_pel.json", "[\"a\",\"b\"]")
                          .writeTo(scratch.file("asr.vspl"));
    // Opened with the file's own digest, so the integrity check is passed before any entry is
    // used. The same reader then serves all the steps below.
    const VsplArchiveReader reader(file, VsplArchiveReader::sha256File(file));

    try {
        // The name is looked up before a session is made, so the error is the reader's own and not
        // the wrapper's.
        reader.loadInMemorySession("missing.onnx", 2);
        ADD_FAILURE() << "a missing entry made a session";
    } catch (const VospelError &error) {
        EXPECT_EQ(error.message(), "Модель ішіндегі компонент табылмады: missing.onnx");
    }
    try {
        // The entry is found and read, and it is the runtime that refuses its bytes.
        reader.loadInMemorySession("broken.onnx", 2);
        ADD_FAILURE() << "garbage made a session";
    } catch (const ZelmoraORTError &error) { // the wrapper's error, unchanged
        EXPECT_EQ(error.domain(), "ZelmoraORT");
        EXPECT_GT(error.code(), 0);
    }

    // Follows the two failures on purpose of order: it shows that neither of them left the reader
    // spoiled.
    const ZelmoraORTInMemorySession session = reader.loadInMemorySession("pel_encoder.onnx", 0);
    // The model hands its input back, so y must hold the same three numbers that went in as a 1 x
    // 3 tensor.
    const std::vector<float> x {1, 2, 3};
    const auto outputs
        = session.runWithInputs({{"x", ZelmoraORTTensor::fromFloats(x, {1, 3})}}, {"y"}, nullptr, nullptr);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(outputs);
    EXPECT_EQ(outputs->at("y").floatValues(), x);
    EXPECT_EQ(reader.readEntryData("vocab_pel.json"), VsplArchiveWriter::bytesOf("[\"a\",\"b\"]"));
}

TEST(VsplArchiveReader, Sha256FileMatchesSha256sumOnALargeFile)
{
    ScratchDir scratch;
    const auto file = scratch.file("large.bin");
    {
        // The stream lives in its own block so that it is flushed and closed before the digests
        // are taken.
        std::ofstream out(file, std::ios::binary);
        // A fixed seed gives the same bytes in every run, so a mismatch can be repeated.
        std::mt19937_64 random(2024);
        // 65536 numbers of 8 bytes make a block of 512 KiB, and a hundred of them make the 50 MiB.
        std::vector<std::uint64_t> block(1 << 16);
        for (int i = 0; i < 100; ++i) { // 50 MiB, not a multiple of the digest's 256 KiB buffer plus a tail
            std::generate(block.begin(), block.end(), random);
            out.write(reinterpret_cast<const char *>(block.data()), block.size() * sizeof(std::uint64_t));
        }
        // Four more bytes leave a last read that does not fill the buffer. Hashing the whole
        // buffer there, stale bytes included, would give another digest.
        out << "tail";
    }
    QProcess sha256sum;
    sha256sum.start("sha256sum", {QString::fromStdString(file.string())});
    ASSERT_TRUE(sha256sum.waitForFinished(-1));
    // The tool prints the digest first and the file name after it, so only the first 64 characters
    // are kept.
    const std::string expected = sha256sum.readAllStandardOutput().left(64).toStdString();
    // If the tool failed and printed nothing, the test stops here with that cause instead of
    // reporting a wrong digest.
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(VsplArchiveReader::sha256File(file), expected);
    // Both readers offer the digest, and each must agree with the outside tool.
    EXPECT_EQ(ZelmoraTtsArchiveReader::sha256File(file), expected);
}
} // namespace
