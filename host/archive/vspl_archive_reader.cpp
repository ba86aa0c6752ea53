/*
 * Opens a recognition archive on top of the shared container. The container's constructor reads
 * the raw header; this one parses it, refuses a foreign runtime, decodes the record and hands the
 * entries back. Reads and sessions are then passed straight on, with kTexts turning the
 * container's own failures into VospelError.
 */
#include "host/archive/vspl_archive_reader.h"

#include "host/archive/vospel_error.h"
#include "host/archive/vspl_archive_texts.h"
#include "host/inference/zelmora_ort_in_memory_session.h"

#include <nlohmann/json.hpp>

namespace {
// Filled by position: the order must follow the fields of VsplContainerTexts. They share one type,
// so two swapped texts would still compile.
const VsplContainerTexts kTexts {VospelArchiveTexts::integrity, VospelArchiveTexts::open, VospelArchiveTexts::format,
    VospelArchiveTexts::version, VospelArchiveTexts::runtime, VospelArchiveTexts::size, VospelArchiveTexts::incomplete,
    VospelArchiveTexts::read, VospelArchiveTexts::notFound, VospelArchiveTexts::digest,
    VospelArchiveTexts::entryMissing, VospelArchiveTexts::entryDigest,
    [](const std::string &message) { return std::make_exception_ptr(VospelError(message)); }};
} // namespace

// m_fileURL is declared before m_container, so the moved path is in place when the container opens
// it.
VsplArchiveReader::VsplArchiveReader(std::filesystem::path fileURL, const std::optional<std::string> &expectedSha256)
    : m_fileURL(std::move(fileURL))
    , m_container(m_fileURL, expectedSha256, kTexts)
{
    const std::vector<std::uint8_t> &bytes = m_container.headerBytes();
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    VsplContainer::refuseForeignRuntime(object, kRuntimeId, kTexts);
    m_header = VsplHeader::fromJson(object);
    // The parsed object no longer needs the raw text; bytes refers to an empty vector from here
    // on.
    m_container.releaseHeaderBytes();
    if (m_header.schemaVersion != 1 || m_header.runtimeId != kRuntimeId)
        VsplContainer::fail(kTexts, kTexts.runtime);
    m_container.setEntries(m_header.entries);
}

std::string VsplArchiveReader::sha256File(const std::filesystem::path &fileURL)
{
    return VsplContainer::sha256File(fileURL, kTexts);
}

std::vector<std::uint8_t> VsplArchiveReader::readEntryData(const std::string &name) const
{
    return m_container.readEntryData(name);
}

ZelmoraORTInMemorySession VsplArchiveReader::loadInMemorySession(
    const std::string &name, std::int32_t intraOpThreads) const
{
    return m_container.loadInMemorySession(name, intraOpThreads);
}
