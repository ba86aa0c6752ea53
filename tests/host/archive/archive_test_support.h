/*
 * Gives the archive tests a description of each reader kind, with its runtime id and messages, and
 * a folder for their files that is deleted with its object.
 */
#pragma once

#include "host/archive/vspl_archive_texts.h"
#include "host/archive/vspl_container.h"
#include "tests/support/vspl_archive_writer.h"

#include <QTemporaryDir>
#include <filesystem>

// The two reader kinds, so one table of archives can run against both readers with each one's messages.
struct ArchiveKind {
    const char *name;
    const char *runtimeId;
    // The id of the other kind, so an archive can be well formed and still be refused by this
    // reader.
    const char *foreignRuntimeId;
    VsplContainerTexts texts;
};

// The texts are matched to the fields of VsplContainerTexts by position. They are all plain text
// pointers, so two in the wrong order would still compile and only give wrong expectations.
inline const ArchiveKind kRecognitionKind {"recognition", "vospel-asr-v1", "zelmora-tts-v1",
    {VospelArchiveTexts::integrity, VospelArchiveTexts::open, VospelArchiveTexts::format, VospelArchiveTexts::version,
        VospelArchiveTexts::runtime, VospelArchiveTexts::size, VospelArchiveTexts::incomplete, VospelArchiveTexts::read,
        VospelArchiveTexts::notFound, VospelArchiveTexts::digest, VospelArchiveTexts::entryMissing,
        VospelArchiveTexts::entryDigest, nullptr}};
inline const ArchiveKind kSynthesisKind {"synthesis", "zelmora-tts-v1", "vospel-asr-v1",
    {ZelmoraTtsArchiveTexts::integrity, ZelmoraTtsArchiveTexts::open, ZelmoraTtsArchiveTexts::format,
        ZelmoraTtsArchiveTexts::version, ZelmoraTtsArchiveTexts::runtime, ZelmoraTtsArchiveTexts::size,
        ZelmoraTtsArchiveTexts::incomplete, ZelmoraTtsArchiveTexts::read, ZelmoraTtsArchiveTexts::notFound,
        ZelmoraTtsArchiveTexts::digest, ZelmoraTtsArchiveTexts::entryMissing, ZelmoraTtsArchiveTexts::entryDigest,
        nullptr}};

// A private folder for one test's files.
class ScratchDir {
public:
    // Only builds the path and creates nothing, so a test can also name a file that must be
    // missing.
    std::filesystem::path file(const std::string &name) const
    {
        return std::filesystem::path(m_dir.path().toStdString()) / name;
    }

private:
    QTemporaryDir m_dir;
};
