#pragma once

#include "app/models/book_editing/book_document.h"
#include "app/services/book_editing/book_pdf_export_options.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

enum class BookPdfRenderQuality { print };

struct BookPdfImageAsset {
    QByteArray bytes; // any format the image codecs read
};

struct BookPdfProgress {
    QString phase;
    QString message;
    int completed = 0;
    int total = 0;
};

struct BookPdfExportRequest {
    BookDocument document;
    BookPdfExportOptions options;
    BookPdfRenderQuality quality = BookPdfRenderQuality::print;
    std::function<QCoro::Task<std::optional<BookPdfImageAsset>>(BookDocumentImageBlock, BookPdfRenderQuality)>
        loadImage;
    // Called on the caller's thread for "fonts", then from the worker for each block's "layout".
    std::function<void(BookPdfProgress)> onProgress;
    QString cacheKey;
};

struct BookPdfExportResult {
    QByteArray bytes;
    bool fromCache = false;
};

// Turns a book document into PDF bytes with its text kept as text in embedded fonts: the pictures are loaded
// first, one after another, then the layout and writing run on a worker. Finished PDFs are kept per cache key
// for the whole process (at most 9, and at most 256 MiB), so a repeated export returns at once.
class BookPdfExportService {
public:
    // The fonts are read from `assetRoot`/assets/fonts.
    explicit BookPdfExportService(QString assetRoot);

    // Throws std::runtime_error when the fonts cannot be loaded or the image loader throws.
    QCoro::Task<BookPdfExportResult> build(BookPdfExportRequest request);

    // A picture whose longer side passes 2600 pixels is scaled down to it and written as JPEG at quality 88;
    // anything else is kept as it is.
    static QByteArray prepareImageBytes(const QByteArray &bytes);

    static constexpr int kMaxCachedDocuments = 9;
    static constexpr qint64 kMaxCachedBytes = 256LL * 1024 * 1024;

private:
    QString m_assetRoot;
};
