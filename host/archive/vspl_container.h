#pragma once

#include "host/archive/vspl_entry_record.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

class ZelmoraORTInMemorySession;

// The messages one reader gives, and how it makes its error from one.
struct VsplContainerTexts {
    const char *integrity;
    const char *open;
    const char *format;
    const char *version;
    const char *runtime;
    const char *size;
    const char *incomplete;
    const char *read;
    const char *notFound;
    const char *digest;
    const char *entryMissing;
    const char *entryDigest;
    std::exception_ptr (*makeError)(const std::string &message);
};

// The model archive container "VSPLENC1" shared by both readers: a 16-byte preamble (magic, format version 1,
// header length), a JSON header, and entry bytes wherever the header says. Holds the open descriptor and the entry
// map; every read names its position, so the descriptor's own position is never used. Not thread-safe.
class VsplContainer {
public:
    static constexpr char kMagic[8] = {'V', 'S', 'P', 'L', 'E', 'N', 'C', '1'};
    static constexpr std::uint32_t kMaxHeaderLength = 16 * 1024 * 1024;

    // Opening steps up to reading the header bytes: the whole-file digest when an expectation is given, then
    // preamble and header. The caller decodes the header and hands its entries to setEntries.
    VsplContainer(const std::filesystem::path &file, const std::optional<std::string> &expectedSha256,
        const VsplContainerTexts &texts);
    ~VsplContainer();
    VsplContainer(VsplContainer &&other) noexcept;
    VsplContainer &operator=(VsplContainer &&other) = delete;
    VsplContainer(const VsplContainer &) = delete;

    const std::vector<std::uint8_t> &headerBytes() const { return m_headerBytes; }
    void releaseHeaderBytes() { m_headerBytes = {}; }
    // One record per name; an archive that repeats a name is refused with the format message.
    void setEntries(const std::vector<VsplEntryRecord> &entries);
    const std::map<std::string, VsplEntryRecord> &entryMap() const { return m_entryMap; }

    // The entry's bytes, checked against its digest; the caller owns them.
    std::vector<std::uint8_t> readEntryData(const std::string &name) const;
    // A session built from the entry's bytes, which are wiped as soon as it exists. The wrapper's error
    // (ZelmoraORTError) is thrown unchanged.
    ZelmoraORTInMemorySession loadInMemorySession(const std::string &name, std::int32_t intraOpThreads) const;

    // Exactly count bytes at offset. Refused before anything is allocated when the bytes do not lie inside the file
    // or past the largest signed 64-bit position.
    static std::vector<std::uint8_t> readExact(
        int fd, std::uint64_t offset, std::int64_t count, const VsplContainerTexts &texts);
    // SHA-256 of every byte of the file, as 64 lower-case hex digits.
    static std::string sha256File(const std::filesystem::path &file, const VsplContainerTexts &texts);

    // Fails with the runtime message when the parsed header names another schema or runtime. Runs before the
    // header is decoded as the reader's record, so an archive of the other kind is refused as foreign rather than
    // for lacking the other kind's keys.
    static void refuseForeignRuntime(
        const nlohmann::ordered_json &header, const char *runtimeId, const VsplContainerTexts &texts);

    [[noreturn]] static void fail(const VsplContainerTexts &texts, const std::string &message);

private:
    int m_fd = -1;
    const VsplContainerTexts *m_texts;
    std::vector<std::uint8_t> m_headerBytes;
    std::map<std::string, VsplEntryRecord> m_entryMap;
};
