/*
 * Collects header keys, entries and deliberate distortions, and turns them into bytes only in
 * build(), which leaves the writer unchanged and can be repeated. headerText() settles the layout
 * first, because the header must name offsets that depend on its own length; build() then writes
 * preamble, header and entries in that order.
 */
#include "tests/support/vspl_archive_writer.h"

#include <QCryptographicHash>
#include <fstream>
#include <stdexcept>

namespace {
// Shifting makes the result independent of the host's byte order: 1 becomes 01 00 00 00.
void putLittleEndian32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}
} // namespace

VsplArchiveWriter::VsplArchiveWriter(const std::string &runtimeId)
{
    m_header = {{"schemaVersion", 1}, {"runtimeId", runtimeId}, {"modelName", "test-model"}, {"version", "1.0.0"},
        {"sourceFingerprint", "fixture"}};
    if (runtimeId == "vospel-asr-v1") {
        m_header["sampleRate"] = 16000;
        // Ten seconds at the rate above: 160000 / 16000.
        m_header["windowSamples"] = 160000;
        m_header["pelBlankId"] = 1024;
        m_header["vosBlankId"] = 0;
        m_header["tdtDurations"] = {0, 1, 2, 3, 4};
        m_header["vosTimeScale"] = 1.0;
    }
}

VsplArchiveWriter &VsplArchiveWriter::addEntry(const std::string &name, std::vector<std::uint8_t> bytes)
{
    m_entries.push_back(Entry {name, std::move(bytes)});
    return *this;
}

VsplArchiveWriter &VsplArchiveWriter::addEntry(const std::string &name, std::string_view text)
{
    return addEntry(name, bytesOf(text));
}

VsplArchiveWriter &VsplArchiveWriter::editHeader(std::function<void(nlohmann::ordered_json &)> edit)
{
    m_edits.push_back(std::move(edit));
    return *this;
}

VsplArchiveWriter &VsplArchiveWriter::setMagic(std::string magic)
{
    m_magic = std::move(magic);
    return *this;
}

VsplArchiveWriter &VsplArchiveWriter::setFormatVersion(std::uint32_t version)
{
    m_formatVersion = version;
    return *this;
}

VsplArchiveWriter &VsplArchiveWriter::setDeclaredHeaderLength(std::uint32_t length)
{
    m_declaredHeaderLength = length;
    return *this;
}

VsplArchiveWriter &VsplArchiveWriter::padHeaderTo(std::size_t length)
{
    m_padTo = length;
    return *this;
}

// The entries' offsets depend on the header's length, which depends on the offsets' digits: lay out until stable.
std::string VsplArchiveWriter::headerText() const
{
    // The preamble takes 16 bytes: an eight-character magic and two four-byte numbers.
    std::uint64_t dataStart = 16 + m_padTo;
    for (int attempt = 0; attempt < 16; ++attempt) {
        nlohmann::ordered_json header = m_header;
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        std::uint64_t offset = dataStart;
        for (const Entry &entry : m_entries) {
            entries.push_back({{"name", entry.name}, {"offset", offset}, {"plainLength", entry.bytes.size()},
                {"plainSha256", sha256Hex(entry.bytes)}});
            // Entries lie back to back in the order they were added, the order in which build()
            // writes them.
            offset += entry.bytes.size();
        }
        header["entries"] = entries;
        // Edits run on a fresh header in every attempt, so they may run several times and should
        // give the same result each time. Any length they add or remove is part of the layout.
        for (const auto &edit : m_edits)
            edit(header);
        std::string text = header.dump();
        // Trailing spaces are valid JSON whitespace; a header already longer than the target is
        // not cut.
        if (text.size() < m_padTo)
            text.append(m_padTo - text.size(), ' ');
        // With one entry, a first guess of 16 may give 290 bytes of text, so data would start at
        // 306. The third digit makes the text 291 and the start 307, and the next attempt confirms
        // 307.
        if (16 + text.size() == dataStart)
            return text;
        dataStart = 16 + text.size();
    }
    // Reached when sixteen attempts never agree, for instance with an edit that changes the length
    // every time.
    throw std::logic_error("archive layout does not settle");
}

std::vector<std::uint8_t> VsplArchiveWriter::build() const
{
    const std::string text = headerText();
    std::vector<std::uint8_t> out(m_magic.begin(), m_magic.end());
    putLittleEndian32(out, m_formatVersion);
    // A declared length replaces just this number; the text and the entries' offsets stay as laid
    // out.
    putLittleEndian32(out, m_declaredHeaderLength.value_or(std::uint32_t(text.size())));
    out.insert(out.end(), text.begin(), text.end());
    for (const Entry &entry : m_entries)
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
    return out;
}

std::filesystem::path VsplArchiveWriter::writeTo(const std::filesystem::path &path) const
{
    const std::vector<std::uint8_t> bytes = build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Also catches a file that could not be opened, since writing to a failed stream leaves it
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string VsplArchiveWriter::sha256Hex(std::span<const std::uint8_t> bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())),
        QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::vector<std::uint8_t> VsplArchiveWriter::bytesOf(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}
