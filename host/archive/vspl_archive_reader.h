#pragma once

#include "host/archive/vspl_container.h"
#include "host/archive/vspl_header.h"

#include <filesystem>
#include <optional>

class ZelmoraORTInMemorySession;

// An open speech-recognition archive ("vospel-asr-v1"): its header, its entries by name and the open descriptor.
// The recogniser takes what it needs while it is built and drops the reader, which closes the file. Failures are
// VospelError, except the JSON library's error while decoding the header and the wrapper's ZelmoraORTError when a
// session cannot be made. One thread at a time; sha256File may be called from any thread.
class VsplArchiveReader {
public:
    static constexpr const char *kRuntimeId = "vospel-asr-v1";

    // Checks the whole-file digest first when expectedSha256 is given and not empty (either case).
    VsplArchiveReader(std::filesystem::path fileURL, const std::optional<std::string> &expectedSha256);

    static std::string sha256File(const std::filesystem::path &fileURL);

    std::vector<std::uint8_t> readEntryData(const std::string &name) const;
    ZelmoraORTInMemorySession loadInMemorySession(const std::string &name, std::int32_t intraOpThreads) const;

    const std::filesystem::path &fileURL() const { return m_fileURL; }
    const VsplHeader &header() const { return m_header; }
    const std::map<std::string, VsplEntryRecord> &entryMap() const { return m_container.entryMap(); }

private:
    std::filesystem::path m_fileURL;
    VsplContainer m_container;
    VsplHeader m_header;
};
