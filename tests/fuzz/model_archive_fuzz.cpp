// libFuzzer target for the model archive readers (recognition and synthesis) and the synthesis configuration.
// The input is written to a file and opened by both readers: each either opens it or fails with its own error type
// (or the JSON library's while the header is decoded), never both open it, and every entry an open reader lists
// reads as exactly its length with its digest, or fails with the reader's error. An expected digest that matches
// changes nothing; one that differs fails with the integrity message. Input that is not an archive is also decoded
// as a synthesis configuration.
#include "host/archive/vospel_error.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/archive/vspl_archive_texts.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/archive/zelmora_tts_config.h"
#include "host/archive/zelmora_tts_error.h"
#include "tests/fuzz/fuzz_support.h"

#include <QCryptographicHash>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

std::string lower(std::string text)
{
    for (char &c : text)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return text;
}

std::string sha256Hex(const std::uint8_t *data, std::size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, qsizetype(size)), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

void checkConfig(const ZelmoraTtsConfig &config)
{
    fuzz::check(!config.residualFlow || config.effectiveMobileNfe() <= 10, "a residual flow takes at most 10 steps");
    fuzz::check(config.isMidpointSolver() == (lower(config.defaultSolver) == "midpoint"), "the midpoint solver test");
}

void decodeConfig(std::span<const std::uint8_t> bytes)
{
    try {
        checkConfig(ZelmoraTtsConfig::decode(bytes));
    } catch (const nlohmann::json::exception &) {
    }
}

// Reads every entry of an open reader; Error is the reader's own error type.
template<typename Error, typename Reader>
void readEntries(const Reader &reader, std::int64_t fileSize)
{
    fuzz::check(reader.entryMap().size() == reader.header().entries.size(), "one entry per name");
    for (const auto &[name, entry] : reader.entryMap()) {
        try {
            const std::vector<std::uint8_t> bytes = reader.readEntryData(name);
            fuzz::check(std::int64_t(bytes.size()) == entry.plainLength, "an entry reads as its length");
            // An empty entry reads nothing, wherever its offset points.
            fuzz::check(bytes.empty() || entry.offset + bytes.size() <= std::uint64_t(fileSize),
                "an entry with bytes lies inside the file");
            fuzz::check(sha256Hex(bytes.data(), bytes.size()) == lower(entry.plainSha256), "an entry's digest");
            if (name == "tts_config.json")
                decodeConfig(bytes);
        } catch (const Error &) {
        }
    }
}

// Opens the file with the reader; true when it opened.
template<typename Reader, typename Error>
bool open(const std::filesystem::path &file, const std::optional<std::string> &expected, std::int64_t fileSize,
    const char *runtimeId, const char *integrityMessage)
{
    try {
        const Reader reader(file, expected);
        fuzz::check(reader.header().schemaVersion == 1 && reader.header().runtimeId == runtimeId,
            "an open reader has its own schema and runtime");
        readEntries<Error>(reader, fileSize);
        return true;
    } catch (const Error &error) {
        if (expected && !expected->empty() && lower(*expected) != Reader::sha256File(file))
            fuzz::check(std::strcmp(error.what(), integrityMessage) == 0, "a wrong digest fails the integrity check",
                QString::fromUtf8(error.what()));
    } catch (const nlohmann::json::exception &) {
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("input.vspl", data, size);
    const std::string digest = sha256Hex(data, size);
    fuzz::check(VsplArchiveReader::sha256File(file) == digest, "the whole-file digest");

    const auto fileSize = std::int64_t(size);
    const bool recognition = open<VsplArchiveReader, VospelError>(
        file, std::nullopt, fileSize, VsplArchiveReader::kRuntimeId, VospelArchiveTexts::integrity);
    const bool synthesis = open<ZelmoraTtsArchiveReader, ZelmoraTtsError>(
        file, std::nullopt, fileSize, ZelmoraTtsArchiveReader::kRuntimeId, ZelmoraTtsArchiveTexts::integrity);
    fuzz::check(!(recognition && synthesis), "an archive is of one kind only");

    // The expected digest in upper case matches; a digest off by one digit never does.
    std::string upper = digest;
    for (char &c : upper)
        c = (c >= 'a' && c <= 'f') ? char(c - 'a' + 'A') : c;
    std::string wrong = digest;
    wrong[size % wrong.size()] = wrong[size % wrong.size()] == '0' ? '1' : '0';
    fuzz::check(open<VsplArchiveReader, VospelError>(
                    file, upper, fileSize, VsplArchiveReader::kRuntimeId, VospelArchiveTexts::integrity)
            == recognition,
        "a matching digest changes nothing");
    fuzz::check(!open<ZelmoraTtsArchiveReader, ZelmoraTtsError>(
                    file, wrong, fileSize, ZelmoraTtsArchiveReader::kRuntimeId, ZelmoraTtsArchiveTexts::integrity),
        "a wrong digest never opens");

    if (size < 8 || std::memcmp(data, "VSPLENC1", 8) != 0)
        decodeConfig(std::span(data, size));
    return 0;
}
