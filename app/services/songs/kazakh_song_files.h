#pragma once

#include <QString>

// Where the offline song cache keeps its files. The names depend on the song id alone and never change, since the
// manifest and the preference keep absolute paths.
namespace songFiles {

inline const QString kManifestName = QStringLiteral("cached_songs_manifest.json");
inline const QString kStagingFolder = QStringLiteral("staging");
constexpr qint64 kMinimumAudioBytes = 512;

// "zelmora_song_" and the trimmed id with every character but ASCII letters, digits, "_" and "-" made "_"; when any
// was, "_" and the first 10 hexadecimal digits of the id's SHA-256 follow, so that no two ids share a file.
QString songFileName(const QString &songId);
// A file that exists and is longer than 512 bytes; any error counts as not valid.
bool isValidAudioFile(const QString &path);
// Whether the path, once made absolute and clean, names a file directly inside the folder.
bool isDirectlyInside(const QString &path, const QString &folder);

} // namespace songFiles
