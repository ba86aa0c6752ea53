#pragma once

#include <QString>
#include <QStringView>
#include <functional>

// Takes one file out of a downloaded ZIP archive. Entry names only choose the entry: the bytes go to the fixed
// target the caller names, never to a path built from the archive. Entries with an absolute name, a ".."
// segment or a backslash, encrypted entries and entries larger than the cap are never taken. Blocking: runs on
// a worker.
class ZipEntryExtractor {
public:
    enum class Outcome {
        Extracted, // the target now holds the entry's bytes
        NoEntry, // the archive is unreadable or holds no entry that may be taken
        Failed, // an entry was chosen but could not be written (the target is untouched)
    };
    struct Result {
        Outcome outcome = Outcome::NoEntry;
        QString error {};
    };
    using Matcher = std::function<bool(QStringView entryName)>;

    // Writes the first entry, in archive order, that may be taken and that `matches` accepts to `targetPath`,
    // through a temporary file and a rename. An entry that turns out larger than maxBytes fails.
    static Result extract(
        const QString &archivePath, const Matcher &matches, const QString &targetPath, qint64 maxBytes);

    // A file entry whose name cannot be read as a path outside the archive's root.
    static bool isSafeEntryName(QStringView name);
};
