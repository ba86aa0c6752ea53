#pragma once

#include "app/models/account/user_model.h"
#include "app/models/book_editing/book_document.h"
#include "app/models/book_editing/book_document_parser.h"
#include "app/models/book_editing/document_export_options.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"
#include "app/services/book_editing/book_pdf_export_service.h"
#include "app/services/reader/reader_editing_state.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BookImageFiles;
class Clock;
class FileDialogs;
class GalleryExportService;
class HomeScreenshotSurface;
class QWidget;

// A picture loaded for a document export: PNG bytes and the size in pixels.
struct BookExportImageAsset {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// The reader's exports for administrators: rights and running exports as the reader's editing interface tells
// them, the PDF export (options dialog, parse and layout on a worker, saving into Downloads with the file
// dialog's save as fallback) and the options remembered for the next export.
class BookExportController : public ReaderEditingState {
public:
    struct Dependencies {
        Clock &clock;
        BookPdfExportService &pdf;
        GalleryExportService &gallery;
        FileDialogs &fileDialogs;
        std::optional<UserModel> user;
        // The folder of downloaded pictures a segment may name by absolute path, besides the book's own folder.
        QString imageCacheDirectory;
        // Where a PDF goes when no Downloads folder takes it.
        QString supportDirectory;
    };

    // What the export reads of the open reader and asks of its screen; the screen hands it over once built.
    struct Reader {
        std::function<BookModel()> book {};
        std::function<QList<Segment>()> segments {};
        // The settings' font size and line height.
        std::function<std::pair<double, double>()> typography {};
        std::function<bool()> useZaze {};
        // The Cyrillic-to-Zaze conversion; it runs on a worker.
        std::function<QString(const QString &)> zazeTransform {};
        std::function<BookImageFiles *()> imageFiles {};
        std::function<QString()> bookDirectory {};
        std::function<QCoro::Task<std::optional<DocumentExportOptions>>(DocumentExportOptions remembered, bool useZaze)>
            showOptionsDialog {};
        // The same dialog for the Word export; the PDF one when unset.
        std::function<QCoro::Task<std::optional<DocumentExportOptions>>(DocumentExportOptions remembered, bool useZaze)>
            showDocxOptionsDialog {};
        std::function<void(QString message, bool error)> showMessage {};
        std::function<void()> changed {};
        // The window a file dialog belongs to; null when the screen is gone.
        std::function<QWidget *()> context {};
    };

    explicit BookExportController(Dependencies dependencies);
    ~BookExportController() override;

    void attach(Reader reader);
    void setUser(std::optional<UserModel> user) { m_deps.user = std::move(user); }
    void setBulkDeleteMode(bool on) { m_bulkDeleteMode = on; }

    bool isAdmin() const override;
    bool isExportingOrCapturing() const override { return isAnyExportInProgress(); }
    bool isBulkDeleteMode() const override { return m_bulkDeleteMode; }

    bool isExportingPdf() const { return m_isExportingPdf; }
    bool isExportingDocx() const { return m_isExportingDocx; }
    bool isAnyExportInProgress() const { return m_isSavingPageImage || m_isExportingPdf || m_isExportingDocx; }
    const DocumentExportOptions &documentExportOptions() const { return m_documentExportOptions; }

    // The PDF button.
    QCoro::Task<> startBookPdfExport();
    QCoro::Task<> exportBookToPdf(DocumentExportOptions options);

    // The Word button.
    QCoro::Task<> startBookDocxExport();
    QCoro::Task<> exportBookToDocx(DocumentExportOptions options);
    // The segment's picture path, trimmed; none when it has none or the picture cannot be loaded.
    QCoro::Task<std::optional<BookExportImageAsset>> loadImageAssetForDocumentExport(Segment segment);

    // The page image button, for every reader: the page shown, or up to 4000 pixels stitched from the scrolling
    // text, saved as a PNG in Downloads. `surface` is the reader's page or scrolling surface and outlives the call.
    QCoro::Task<> saveWordPageScreenshot(HomeScreenshotSurface &surface, bool pageTurnMode, QColor background);
    bool isSavingPageImage() const { return m_isSavingPageImage; }
    static constexpr int kPageImageMaxHeight = 4000;
    static constexpr qint64 kScrollCanvasMaxBytes = 256LL * 1024 * 1024;
    // The device pixel ratio clamped to 1.5 .. 3.
    static double pageImageRatio(double devicePixelRatio);

    // The open book's document, as the export gives it to the renderer.
    BookDocument buildBookDocumentForPdf() const;
    QString buildPdfExportCacheKey(const BookPdfExportOptions &options) const;
    // Never throws: a picture that cannot be found, read or decoded is none.
    QCoro::Task<std::optional<BookExportImageAsset>> loadExportImageAssetByPath(QString path);
    // The saved file's path, or none when neither Downloads nor the support folder took it.
    QCoro::Task<std::optional<QString>> savePdfToAutomaticLocation(QByteArray bytes, QString fileName);

    static BookPdfExportOptions pdfOptionsFor(const DocumentExportOptions &options);
    // The title as a file-name stem: path and reserved characters and white space made "_"; blank gives "kitap".
    static QString sanitizePdfFileName(const QString &title);

private:
    BookDocumentParserConfig parserConfig() const;
    // The size and time of the picture's local file, empty when there is none.
    QString pictureStamp(const QString &path) const;
    // Downloads (through the gallery's saver), else the support folder; needs nothing of a reader.
    static QCoro::Task<std::optional<QString>> saveAutomatically(
        GalleryExportService &gallery, Clock &clock, QString supportDirectory, QByteArray bytes, QString fileName);
    // The outcome's message; without a saved file, the file dialog's save in place of a share sheet.
    QCoro::Task<> reportSave(std::optional<QString> saved, QByteArray bytes, QString fileName);
    void message(const QString &text, bool error) const;
    // The page image's success message; throws the failure's text.
    QCoro::Task<QString> capturePageImage(HomeScreenshotSurface &surface, bool pageTurnMode, QColor background);
    void changed() const;

    Dependencies m_deps;
    Reader m_reader;
    std::shared_ptr<bool> m_alive;
    bool m_bulkDeleteMode = false;
    bool m_isExportingPdf = false;
    bool m_isExportingDocx = false;
    bool m_isSavingPageImage = false;
    DocumentExportOptions m_documentExportOptions;
};
