/*
 * Prints the header and entry table of a model archive and reads every listed entry again to check
 * its digest. The recognition reader is tried first; only its runtime message leads to a second
 * opening with the synthesis reader. Both kinds then share the same templates, which need just the
 * matching member names of the two readers and headers. The listing goes to out, messages go to
 * err, and the number printEntries returns becomes the result.
 */
#include "host/archive/vspl_archive_info.h"

#include "host/archive/vospel_error.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/archive/vspl_archive_texts.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/archive/zelmora_tts_error.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace {
// Carries on after a bad entry, so one run names each damaged one. Entries come out in name order,
// as the map keeps them, not in header order.
template<typename Reader>
int printEntries(const Reader &reader, std::ostream &out, std::ostream &err)
{
    int failed = 0;
    out << "entries: " << reader.entryMap().size() << '\n';
    for (const auto &[name, entry] : reader.entryMap()) {
        out << "  " << name << "  offset=" << entry.offset << "  length=" << entry.plainLength
            << "  sha256=" << entry.plainSha256 << "  ";
        try {
            reader.readEntryData(name);
            out << "ok\n";
        } catch (const std::runtime_error &error) { // the reader's own error type
            out << "FAILED\n";
            err << error.what() << '\n';
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

template<typename Header>
void printSharedKeys(const Header &header, std::ostream &out)
{
    out << "runtimeId: " << header.runtimeId << "\nmodelName: " << header.modelName << "\nversion: " << header.version
        << "\nsourceFingerprint: " << header.sourceFingerprint << '\n';
}

int printSynthesis(const std::filesystem::path &file, std::ostream &out, std::ostream &err)
{
    const ZelmoraTtsArchiveReader reader(file, std::nullopt);
    printSharedKeys(reader.header(), out);
    return printEntries(reader, out, err);
}

int printRecognition(const VsplArchiveReader &reader, std::ostream &out, std::ostream &err)
{
    const VsplHeader &header = reader.header();
    printSharedKeys(header, out);
    out << "sampleRate: " << header.sampleRate << "\nwindowSamples: " << header.windowSamples
        << "\npelBlankId: " << header.pelBlankId << "\nvosBlankId: " << header.vosBlankId << "\ntdtDurations:";
    if (header.tdtDurations) {
        for (const std::int64_t duration : *header.tdtDurations)
            out << ' ' << duration;
    } else {
        // An empty list prints nothing after the colon, so absence needs a word of its own.
        out << " (absent)";
    }
    out << "\nvosTimeScale: " << header.vosTimeScale << '\n';
    return printEntries(reader, out, err);
}
} // namespace

int printVsplArchiveInfo(const std::filesystem::path &file, std::ostream &out, std::ostream &err)
{
    out << file.string() << '\n';
    try {
        try {
            const VsplArchiveReader reader(file, std::nullopt);
            return printRecognition(reader, out, err);
        } catch (const VospelError &error) {
            // The error carries no code, so its text decides: a damaged or unreadable file is
            // reported at once, a foreign one gets a second try.
            if (error.message() != VospelArchiveTexts::runtime)
                throw;
            try {
                return printSynthesis(file, out, err);
            } catch (const ZelmoraTtsError &ttsError) {
                // A throw from this handler skips its sibling handlers and lands in the outer
                // ones, which print it.
                if (ttsError.message() == ZelmoraTtsArchiveTexts::runtime)
                    throw error; // neither kind: the recognition reader's refusal
                throw;
            }
        }
    } catch (const VospelError &error) {
        err << error.what() << '\n';
    } catch (const ZelmoraTtsError &error) {
        err << error.what() << '\n';
    } catch (const nlohmann::json::exception &error) {
        err << error.what() << '\n';
    }
    // Reached only after one of the outer handlers has printed its message.
    return 1;
}
