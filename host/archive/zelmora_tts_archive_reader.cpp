/*
 * Opens a synthesis archive with the same container and the same steps as the recognition reader,
 * but with its own runtime id, header record and messages. Construction parses the raw header,
 * rejects a foreign runtime, decodes and registers the entries; later calls only forward to the
 * container. A change to the opening order here usually belongs in VsplArchiveReader as well.
 */
#include "host/archive/zelmora_tts_archive_reader.h"

#include "host/archive/vspl_archive_texts.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/inference/zelmora_ort_in_memory_session.h"

#include <nlohmann/json.hpp>

namespace {
// Positional, in the field order of VsplContainerTexts. The last member wraps each message in
// ZelmoraTtsError, the type printVsplArchiveInfo catches for this kind.
const VsplContainerTexts kTexts {ZelmoraTtsArchiveTexts::integrity, ZelmoraTtsArchiveTexts::open,
    ZelmoraTtsArchiveTexts::format, ZelmoraTtsArchiveTexts::version, ZelmoraTtsArchiveTexts::runtime,
    ZelmoraTtsArchiveTexts::size, ZelmoraTtsArchiveTexts::incomplete, ZelmoraTtsArchiveTexts::read,
    ZelmoraTtsArchiveTexts::notFound, ZelmoraTtsArchiveTexts::digest, ZelmoraTtsArchiveTexts::entryMissing,
    ZelmoraTtsArchiveTexts::entryDigest,
    [](const std::string &message) { return std::make_exception_ptr(ZelmoraTtsError(message)); }};
} // namespace

ZelmoraTtsArchiveReader::ZelmoraTtsArchiveReader(
    std::filesystem::path fileURL, const std::optional<std::string> &expectedSha256)
    : m_fileURL(std::move(fileURL))
    , m_container(m_fileURL, expectedSha256, kTexts)
{
    const std::vector<std::uint8_t> &bytes = m_container.headerBytes();
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    // Has to come before fromJson, which would otherwise fail on a foreign header with a JSON
    // error instead of the runtime message.
    VsplContainer::refuseForeignRuntime(object, kRuntimeId, kTexts);
    m_header = ZelmoraTtsArchiveHeader::fromJson(object);
    m_container.releaseHeaderBytes();
    // Tests the decoded values once more, as the earlier look lets missing or mistyped keys
    // through.
    if (m_header.schemaVersion != 1 || m_header.runtimeId != kRuntimeId)
        VsplContainer::fail(kTexts, kTexts.runtime);
    m_container.setEntries(m_header.entries);
}

std::string ZelmoraTtsArchiveReader::sha256File(const std::filesystem::path &fileURL)
{
    return VsplContainer::sha256File(fileURL, kTexts);
}

std::vector<std::uint8_t> ZelmoraTtsArchiveReader::readEntryData(const std::string &name) const
{
    return m_container.readEntryData(name);
}

ZelmoraORTInMemorySession ZelmoraTtsArchiveReader::loadInMemorySession(
    const std::string &name, std::int32_t intraOpThreads) const
{
    return m_container.loadInMemorySession(name, intraOpThreads);
}
