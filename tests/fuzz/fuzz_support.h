#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <filesystem>

// What the fuzz programs share: a private folder for the files a parser must read from disk, an application
// object for the Qt and QCoro code, and the check that turns a broken promise into a finding.
namespace fuzz {

// Makes, once per process, the application object and a private home (HOME, XDG folders and TMPDIR inside one
// 0700 temporary folder), so that nothing a parser does reaches the user's files.
void initialize();

// The private folder of this process.
const QString &scratchFolder();
// Writes the bytes to the named file in the private folder, replacing it, and answers its path.
std::filesystem::path writeScratchFile(const char *name, const std::uint8_t *data, std::size_t size);
std::filesystem::path writeScratchFile(const char *name, const QByteArray &bytes);

// A broken promise: prints what was expected and aborts, which libFuzzer keeps as a finding.
[[noreturn]] void fail(const char *what, const QString &detail = {});
inline void check(bool condition, const char *what, const QString &detail = {})
{
    if (!condition)
        fail(what, detail);
}

// The bytes as text, invalid UTF-8 replaced.
QString text(const std::uint8_t *data, std::size_t size);

// The main function of a seed program: writes each input into the folder it is given as seed-N. Answers 2 with
// the usage when it is not given exactly one folder, 1 when a file cannot be written.
int seedMain(int argc, char **argv, const char *usage, const QList<QByteArray> &inputs);

} // namespace fuzz
