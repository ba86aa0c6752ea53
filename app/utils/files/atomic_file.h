#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>

// Writes a file so that readers see the old content or the new, never a part: the bytes go to a temporary file in
// the same folder, which is flushed, synced to disk and renamed over the final name (then the folder is synced).
// Missing parent folders are made. On failure the old file is untouched and error (when given) says why.
[[nodiscard]] bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *error = nullptr);
// The same for content written piece by piece; the writer returns false to abandon the write.
[[nodiscard]] bool writeFileAtomically(
    const QString &path, const std::function<bool(QIODevice &)> &writer, QString *error = nullptr);

enum class NewFileResult { Written, Exists, Failed };
// The same, except that it never replaces: when the path is taken (before or during the write) nothing is changed
// and the answer is Exists.
[[nodiscard]] NewFileResult writeNewFileAtomically(const QString &path, QByteArrayView bytes, QString *error = nullptr);
