#pragma once

#include "app/utils/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

// Writes the reader's edited document back to the book's "segments/book_segments.json": the loaded root with its
// "segments" replaced by the segment objects (every other key kept in its place), or the bare list, as compact
// UTF-8 JSON under a temporary name renamed over the file.
namespace ReaderSegmentsFile {

QByteArray encode(const ordered_json &root, const std::vector<ordered_json> &segmentMaps);
QString pathIn(const QString &bookDirectoryPath);
// Writes on a worker; the error's text on failure, none on success. Nothing is written without a book folder.
QCoro::Task<std::optional<QString>> save(
    QString bookDirectoryPath, ordered_json root, std::vector<ordered_json> segmentMaps);

} // namespace ReaderSegmentsFile
