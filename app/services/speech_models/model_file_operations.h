#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// File steps shared by the model downloader and the model folders. Each either succeeds or throws
// ModelFileError, except where it says failures are ignored.
namespace modelFiles {

// Moves the file over the target, replacing it, in one rename.
void renameOver(const QString &from, const QString &to);
// Deletes the file or folder with its contents; failures are ignored.
void removeQuietly(const QString &path);
// Writes the files one after another into target, reading 1 MiB at a time, then flushes it. Blocking: call on a
// worker. The reason when it fails.
std::optional<QString> joinFiles(const QStringList &parts, const QString &target);
// Limits the file to its owner's reading and writing; failures are ignored.
void restrictToOwner(const QString &path);

} // namespace modelFiles
