#pragma once

#include "app/models/segments/segment_model.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What "zelmora-tool book-pdf" builds, for the gallery's fixture pages as well.
namespace bookPdfTool {

struct Options {
    QString suffix = QStringLiteral("a4"); // "a4", "a5" or "format32"
    bool zaze = false;
    bool monochrome = false;
    // Relative picture paths are read from here.
    QString pictureFolder;
};

// The segments of a segments document (a list, or an object holding it under "segments"); throws
// std::runtime_error. The Word command reads its input the same way.
QList<Segment> segmentsOf(const QByteArray &segmentsJson);

// The PDF of a segments document (a list, or an object holding it under "segments"); throws std::runtime_error.
// Runs its own event loop until the export is done.
QByteArray build(const QByteArray &segmentsJson, const Options &options);

} // namespace bookPdfTool
