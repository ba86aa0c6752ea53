#pragma once

#include <QString>
#include <QStringView>

// The per-user folder for temporary files and downloads in progress: "tmp" in the application's cache folder,
// mode 0700, owned by the user and never a symbolic link, rather than a guessable name in the shared /tmp. It is
// made (or its mode repaired) on each call, so cache cleaning cannot break it; empty when it cannot be made safe.
QString privateTempDir();
// A new, unguessable file path inside it: prefix, 16 random hexadecimal digits, suffix. Empty when the folder is.
QString privateTempFilePath(QStringView prefix, QStringView suffix = {});
