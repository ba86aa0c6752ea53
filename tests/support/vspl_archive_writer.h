#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Builds model archive files ("VSPLENC1") for tests: the preamble, a JSON header with the entries laid out behind
// it, and the entries' bytes. Every field can be bent to make the broken archives readers must refuse.
class VsplArchiveWriter {
public:
    // A header with the shared keys (and, for "vospel-asr-v1", the recogniser's keys with plausible values).
    explicit VsplArchiveWriter(const std::string &runtimeId);

    VsplArchiveWriter &addEntry(const std::string &name, std::vector<std::uint8_t> bytes);
    VsplArchiveWriter &addEntry(const std::string &name, std::string_view text);
    // The header before the entries are added to it; remove or change keys here.
    nlohmann::ordered_json &header() { return m_header; }
    // Runs on the finished header, entries included, before it is written (e.g. to falsify one entry's record).
    VsplArchiveWriter &editHeader(std::function<void(nlohmann::ordered_json &)> edit);

    VsplArchiveWriter &setMagic(std::string magic);
    VsplArchiveWriter &setFormatVersion(std::uint32_t version);
    // The header length written in the preamble, whatever the header's real length.
    VsplArchiveWriter &setDeclaredHeaderLength(std::uint32_t length);
    // Pads the header with spaces to exactly this many bytes.
    VsplArchiveWriter &padHeaderTo(std::size_t length);

    std::vector<std::uint8_t> build() const;
    // Writes the archive and answers the path.
    std::filesystem::path writeTo(const std::filesystem::path &path) const;

    static std::string sha256Hex(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> bytesOf(std::string_view text);

private:
    std::string headerText() const;

    struct Entry {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    nlohmann::ordered_json m_header;
    std::vector<Entry> m_entries;
    std::vector<std::function<void(nlohmann::ordered_json &)>> m_edits;
    std::string m_magic = "VSPLENC1";
    std::uint32_t m_formatVersion = 1;
    std::optional<std::uint32_t> m_declaredHeaderLength;
    std::size_t m_padTo = 0;
};
