#pragma once

#include "app/models/book_editing/document_export_options.h"
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/models/segments/segment_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// Page geometry of a Word document in twips, from the export's page options.
struct DocxPageGeometry {
    int width = 0;
    int height = 0;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    bool mirrored = false;
    int contentWidth = 1440; // at least 1440
    int largestPictureHeight = 1440; // at least 1440

    static DocxPageGeometry from(const DocumentExportOptions &options);
};

struct DocxMedia {
    QByteArray bytes; // PNG
    QString path; // "word/media/imageN.png"
};

struct DocxPackageInput {
    QString bodyXml;
    DocxPageGeometry geometry;
    bool monochrome = false;
    QString title;
    QDateTime createdUtc;
    QList<DocxMedia> media;
};

struct DocxPicture {
    QByteArray png;
    int width = 0;
    int height = 0;
};

struct DocxBody {
    QString xml;
    QList<DocxMedia> media;
    bool written = false; // something reached the body
};

// The parts of a .docx package in the order they go into the archive: nine XML parts, then the pictures.
namespace DocxPackage {

int cmToTwips(double centimetres);
// The body of the segments in order; `pictures` holds the loaded picture of each picture segment by position.
DocxBody body(const QList<Segment> &segments, const DocxSegmentXml::Context &context, const DocxPageGeometry &geometry,
    const QHash<qsizetype, DocxPicture> &pictures);
QList<std::pair<QString, QByteArray>> parts(const DocxPackageInput &input);
// A ZIP archive of the entries in their order; empty when the writer fails.
QByteArray zip(const QList<std::pair<QString, QByteArray>> &entries);

} // namespace DocxPackage
