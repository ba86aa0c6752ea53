/*
 * Exports the open book as a PDF or Word file for administrators. A start method checks rights and
 * content, asks for options and remembers them; the matching export method then copies the book,
 * loads its pictures, has the bytes built and saves them. The reader is reached only through the
 * callbacks given to attach, so attach must come before a start. Coroutines that need members
 * after a wait keep a copy of the m_alive pointer and check it first, because the controller may
 * be destroyed while they are suspended.
 */
#include "app/controllers/book_editing/book_export_controller.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/book_editing/book_editing_texts.h"
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/book_editing/docx_package.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/files/path_inside.h"
#include "app/utils/json/json.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

void debugPdfLog(const QString &message)
{
    // With noquote the quotation marks inside the messages stay as written; QDebug would otherwise
    // wrap and escape the whole string.
    qDebug().noquote() << u"[PDF Export] "_s + message;
}

// Absent text becomes null while empty text stays "", so the two give different JSON and therefore
// different cache keys.
ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// Describes one segment for buildPdfExportCacheKey. The fields are added in a fixed order, with
// null for a missing value, so equal segments give equal text. A new segment property that changes
// the printed page has to be added here too, otherwise editing it leaves the key as it was.
ordered_json segmentKey(const Segment &segment)
{
    ordered_json object = ordered_json::object();
    object["index"] = segment.index();
    object["type"] = segment.type().toStdString();
    object["text"] = textOrNull(segment.text());
    object["html"] = textOrNull(segment.html());
    object["url"] = textOrNull(segment.url());
    object["source"] = textOrNull(segment.source());
    object["level"] = segment.level() ? ordered_json(*segment.level()) : ordered_json(nullptr);
    object["editedText"] = textOrNull(segment.editedText());
    object["underline"] = segment.isUnderlined();
    const std::optional<SegmentStyle> &style = segment.style();
    object["cssClass"] = textOrNull(style ? style->cssClass : std::nullopt);
    object["align"] = textOrNull(style ? style->alignment : std::nullopt);
    object["direction"] = textOrNull(style ? style->direction : std::nullopt);
    // Rows stay nested arrays, so moving a cell to another row changes the key even when the texts
    // read in order stay the same: [["a","b"]] differs from [["a"],["b"]].
    if (segment.data()) {
        ordered_json rows = ordered_json::array();
        for (const QStringList &row : *segment.data()) {
            ordered_json cells = ordered_json::array();
            for (const QString &cell : row)
                cells.push_back(cell.toStdString());
            rows.push_back(cells);
        }
        object["tableData"] = rows;
    } else {
        object["tableData"] = nullptr;
    }
    if (segment.sentences()) {
        ordered_json sentences = ordered_json::array();
        for (const Sentence &sentence : *segment.sentences()) {
            ordered_json item = ordered_json::object();
            item["index"] = sentence.index;
            item["text"] = sentence.text.toStdString();
            item["html"] = textOrNull(sentence.html);
            sentences.push_back(item);
        }
        object["sentences"] = sentences;
    } else {
        object["sentences"] = nullptr;
    }
    return object;
}

// Decodes the file by its content and encodes it again as PNG, so both exports receive one format
// whatever the file held. It needs nothing but the path, which lets loadExportImageAssetByPath run
// it on a worker.
std::optional<BookExportImageAsset> decodeAsPng(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return BookExportImageAsset {png, image.width(), image.height()};
}

// Writes next to nothing: "<stem>.pdf", else "<stem>_<ms>.pdf"; through a temporary file, never over another.
std::optional<QString> writeInto(
    const QString &folder, const QString &stem, const QString &extension, const QByteArray &bytes, qint64 nowMs)
{
    // mkpath creates missing parent folders and also succeeds when the folder is already there, so
    // only an unset or uncreatable folder ends here.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    QString target = QDir(folder).filePath(stem + extension);
    // With "Book.pdf" present and nowMs 1700000000000 the target becomes "Book_1700000000000.pdf".
    // Should that name be taken as well, the method gives up instead of trying a third.
    if (QFileInfo::exists(target))
        target = QDir(folder).filePath(stem + u'_' + QString::number(nowMs) + extension);
    if (QFileInfo::exists(target))
        return std::nullopt;
    QSaveFile file(target);
    // A short write counts as a failure. The target appears only with commit, and a QSaveFile
    // destroyed before it drops its temporary file, so no half-written document is left in the
    // folder.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    return QFileInfo::exists(target) ? std::optional<QString>(target) : std::nullopt;
}

} // namespace

BookExportController::BookExportController(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_alive(std::make_shared<bool>(true))
{
}

// Running exports are not cancelled: they hold their own copies of the pointer and see the flag
// turn false after their next wait. They go on using the services named in Dependencies, so those
// have to outlive the controller and its unfinished exports.
BookExportController::~BookExportController()
{
    *m_alive = false;
}

// Replaces the whole set of callbacks at once. An export already under way uses the new set from
// its next call on, for example when it loads a picture.
void BookExportController::attach(Reader reader)
{
    m_reader = std::move(reader);
}

// Without a user nobody is an administrator. The answer is worked out on each call, so setUser
// takes effect at the next start.
bool BookExportController::isAdmin() const
{
    return m_deps.user && m_deps.user->isAdmin();
}

// Callbacks the screen left unset are skipped here and in changed. Both read m_reader, so after a
// wait they may be called only while the controller is alive.
void BookExportController::message(const QString &text, bool error) const
{
    if (m_reader.showMessage)
        m_reader.showMessage(text, error);
}

void BookExportController::changed() const
{
    if (m_reader.changed)
        m_reader.changed();
}

QCoro::Task<> BookExportController::startBookPdfExport()
{
    // A set segments callback stands for an attached reader. The running check covers the Word
    // export and the page image too, so one export at a time is started from the buttons.
    if (!isAdmin() || isAnyExportInProgress() || !m_reader.segments)
        co_return;
    if (m_bulkDeleteMode) {
        message(BookEditingTexts::leaveBulkMode, true);
        co_return;
    }
    if (m_reader.segments().isEmpty()) {
        message(BookEditingTexts::noContent, true);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    // showOptionsDialog is called without a check, so a reader that provides segments must provide
    // it as well. The dialog opens with the options of the previous export.
    QCoro::Task<std::optional<DocumentExportOptions>> asking
        = m_reader.showOptionsDialog(m_documentExportOptions, m_reader.useZaze && m_reader.useZaze());
    const std::optional<DocumentExportOptions> options = co_await std::move(asking);
    if (!*alive || !options)
        co_return; // dismissed, or the reader closed meanwhile
    // Stored before the export begins, so the next dialog shows this choice even if the export
    // fails.
    m_documentExportOptions = *options;
    QCoro::Task<> exporting = exportBookToPdf(*options);
    co_await std::move(exporting);
}

// Takes the same steps as startBookPdfExport with the Word texts and dialog, and shares
// m_documentExportOptions with it: margins chosen for a PDF are offered again for Word, and the
// other way round.
QCoro::Task<> BookExportController::startBookDocxExport()
{
    if (!isAdmin() || isAnyExportInProgress() || !m_reader.segments)
        co_return;
    if (m_bulkDeleteMode) {
        message(BookEditingTexts::docxLeaveBulkMode, true);
        co_return;
    }
    if (m_reader.segments().isEmpty()) {
        message(BookEditingTexts::docxNoContent, true);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<DocumentExportOptions>> asking
        = (m_reader.showDocxOptionsDialog ? m_reader.showDocxOptionsDialog : m_reader.showOptionsDialog)(
            m_documentExportOptions, m_reader.useZaze && m_reader.useZaze());
    const std::optional<DocumentExportOptions> options = co_await std::move(asking);
    if (!*alive || !options)
        co_return;
    m_documentExportOptions = *options;
    QCoro::Task<> exporting = exportBookToDocx(*options);
    co_await std::move(exporting);
}

// The segment is taken by value, so the coroutine owns its copy across the wait. A missing path is
// treated like a blank one and gives no picture.
QCoro::Task<std::optional<BookExportImageAsset>> BookExportController::loadImageAssetForDocumentExport(Segment segment)
{
    const QString path = segment.imagePath().value_or(QString()).trimmed();
    if (path.isEmpty())
        co_return std::nullopt;
    QCoro::Task<std::optional<BookExportImageAsset>> loading = loadExportImageAssetByPath(path);
    const std::optional<BookExportImageAsset> asset = co_await std::move(loading);
    co_return asset;
}

QCoro::Task<> BookExportController::exportBookToDocx(DocumentExportOptions chosen)
{
    if (m_isExportingDocx)
        co_return;
    // Set before the first wait, so a second call made while this one is suspended returns at
    // once. changed follows so that the screen can read the new state.
    m_isExportingDocx = true;
    changed();
    const std::shared_ptr<bool> alive = m_alive;
    GalleryExportService *const gallery = &m_deps.gallery;
    Clock *const clock = &m_deps.clock;
    const QString support = m_deps.supportDirectory;
    try {
        const BookModel book = m_reader.book();
        const QList<Segment> segments = m_reader.segments();
        // The settings are read here, before the worker starts, because the reader's callbacks and
        // the application's layout direction belong to the calling side. Without a typography
        // callback the font size is 18. The zazeTransform function is copied along and may be
        // called on the worker.
        const DocxSegmentXml::Context context {.useZaze = m_reader.useZaze && m_reader.useZaze(),
            .fontSize = m_reader.typography ? m_reader.typography().first : 18.0,
            .monochrome = chosen.monochrome,
            .ambient = QGuiApplication::layoutDirection(),
            .zazeTransform = m_reader.zazeTransform};
        const DocxPageGeometry geometry = DocxPageGeometry::from(chosen);
        // Pictures first, one after another; the XML and the archive are built on a worker afterwards.
        QHash<qsizetype, DocxPicture> pictures;
        // The pictures are keyed by the segment's position in this list, not by segment.index(),
        // and DocxPackage::body receives the same list. A picture that could not be loaded has no
        // entry.
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (!segments.at(i).isImage())
                continue;
            QCoro::Task<std::optional<BookExportImageAsset>> loading = loadImageAssetForDocumentExport(segments.at(i));
            const std::optional<BookExportImageAsset> asset = co_await std::move(loading);
            // A closed reader ends the loading, not the export: the document is still built and
            // saved with the pictures collected so far.
            if (!*alive)
                break;
            if (asset)
                pictures.insert(i, DocxPicture {asset->bytes, asset->width, asset->height});
        }
        const qint64 nowMs = clock->nowUtcMs();
        QCoro::Task<QByteArray> packing
            = threadHandOff::run([segments, context, geometry, pictures, book, chosen, nowMs] {
                  const DocxBody body = DocxPackage::body(segments, context, geometry, pictures);
                  // A body in which nothing was written raises an error here, so no empty document
                  // is packed and saved.
                  if (!body.written)
                      throw std::runtime_error(BookEditingTexts::docxNothingToExport.toStdString());
                  const QByteArray bytes = DocxPackage::zip(DocxPackage::parts({.bodyXml = body.xml,
                      .geometry = geometry,
                      .monochrome = chosen.monochrome,
                      .title = book.title,
                      .createdUtc = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC),
                      .media = body.media}));
                  if (bytes.isEmpty())
                      throw std::runtime_error(BookEditingTexts::docxNotPacked.toStdString());
                  return bytes;
              });
        const QByteArray bytes = co_await std::move(packing);
        const QString fileName
            = sanitizePdfFileName(book.title) + u'_' + DocumentExportOptions::presetSuffix(chosen.preset) + u".docx"_s;
        QCoro::Task<std::optional<QString>> saving = saveAutomatically(*gallery, *clock, support, bytes, fileName);
        const std::optional<QString> saved = co_await std::move(saving);
        // Unlike the PDF export, which falls back to a file dialog, the Word export ends with an
        // error message when neither place took the file.
        if (!saved)
            throw std::runtime_error(BookEditingTexts::docxNotSaved.toStdString());
        if (*alive)
            message(BookEditingTexts::docxSaved + *saved, false);
    } catch (const std::exception &error) {
        const QString text = QString::fromStdString(error.what());
        qWarning().noquote() << u"Word export failed: "_s + text;
        if (*alive)
            message(BookEditingTexts::docxExportFailed + text, true);
    }
    // Reached after success and after a caught error alike, since the catch block falls through.
    // Skipped for a destroyed controller, whose members no longer exist.
    if (*alive) {
        m_isExportingDocx = false;
        changed();
    }
}

// Used for both the PDF export and buildBookDocumentForPdf, so the two parse alike. With Zaze on,
// the text runs from right to left and passes through the transform; otherwise the parser's own
// defaults for these two stay in place. The fallback sizes 18 and 1.6 are repeated in
// buildPdfExportCacheKey and have to match.
BookDocumentParserConfig BookExportController::parserConfig() const
{
    const auto [fontSize, lineHeight] = m_reader.typography ? m_reader.typography() : std::pair {18.0, 1.6};
    BookDocumentParserConfig config {.baseFontSize = fontSize, .lineHeight = lineHeight};
    if (m_reader.useZaze && m_reader.useZaze()) {
        config.direction = Qt::RightToLeft;
        config.textTransform = m_reader.zazeTransform;
    }
    return config;
}

// Parses on the calling thread and returns when done, whereas exportBookToPdf gives the same parse
// to a worker. The book and segments callbacks must be set.
BookDocument BookExportController::buildBookDocumentForPdf() const
{
    return BookDocumentParser::parse(m_reader.book(), parserConfig(), m_reader.segments());
}

QCoro::Task<> BookExportController::exportBookToPdf(DocumentExportOptions chosen)
{
    // Guards only against a second PDF export. Rights, bulk mode and other running exports are
    // checked in startBookPdfExport, so a direct caller has to check them itself.
    if (m_isExportingPdf)
        co_return;
    m_isExportingPdf = true;
    changed();
    // Everything the export needs past its first wait is taken now: should the reader close meanwhile, the
    // export still runs to its end and saves the file, touching nothing of the closed reader.
    const std::shared_ptr<bool> alive = m_alive;
    BookPdfExportService *const pdf = &m_deps.pdf;
    GalleryExportService *const gallery = &m_deps.gallery;
    Clock *const clock = &m_deps.clock;
    const QString support = m_deps.supportDirectory;
    try {
        const BookModel book = m_reader.book();
        const QList<Segment> segments = m_reader.segments();
        const BookDocumentParserConfig config = parserConfig();
        const BookPdfExportOptions options = pdfOptionsFor(chosen);
        // Built before the first wait, together with the copies above, so the key describes the
        // same text and settings that are about to be parsed. Made later, it could name an edited
        // book.
        const QString cacheKey = buildPdfExportCacheKey(options);
        // Parsing a whole book is long work: it runs on a worker with copies of what it reads.
        QCoro::Task<BookDocument> parsing = threadHandOff::run(
            [book, segments, config] { return BookDocumentParser::parse(book, config, segments); });
        BookDocument document = co_await std::move(parsing);
        debugPdfLog(u"export start (data-driven): title=\"%1\" segments=%2 blocks=%3 format=%4"_s.arg(book.title)
                        .arg(segments.size())
                        .arg(document.blocks.size())
                        .arg(options.suffix));
        // Checked after parsing, because a book that has segments may still produce no blocks.
        if (document.blocks.isEmpty())
            throw std::runtime_error(BookEditingTexts::nothingToExport.toStdString());
        BookPdfExportRequest request;
        request.document = std::move(document);
        request.options = options;
        request.quality = BookPdfRenderQuality::print;
        request.cacheKey = cacheKey;
        request.onProgress = [](BookPdfProgress progress) {
            debugPdfLog(u"progress: phase=%1 completed=%2/%3 message=\"%4\""_s.arg(progress.phase)
                            .arg(progress.completed)
                            .arg(progress.total)
                            .arg(progress.message));
        };
        // The service calls this for each picture it wants, possibly after the reader has closed,
        // so the flag is read before the controller is touched. Captures live in the lambda object
        // while locals live in the coroutine's frame, hence the copies in self and living.
        request.loadImage = [this, alive](BookDocumentImageBlock block,
                                BookPdfRenderQuality) -> QCoro::Task<std::optional<BookPdfImageAsset>> {
            BookExportController *const self = this;
            const std::shared_ptr<bool> living = alive;
            if (!*living)
                co_return std::nullopt; // the reader and its pictures are gone: placeholders
            QCoro::Task<std::optional<BookExportImageAsset>> loading = self->loadExportImageAssetByPath(block.url);
            const std::optional<BookExportImageAsset> asset = co_await std::move(loading);
            if (!asset)
                co_return std::nullopt;
            // Only the PNG bytes are passed on; the pixel size is used by the Word export alone.
            co_return BookPdfImageAsset {asset->bytes};
        };
        // The request is moved into the service and must not be read after this line.
        QCoro::Task<BookPdfExportResult> building = pdf->build(std::move(request));
        const BookPdfExportResult result = co_await std::move(building);
        const QString fileName = sanitizePdfFileName(book.title) + u'_' + options.suffix + u".pdf"_s;
        debugPdfLog(u"export save: fileName=%1 bytes=%2 cacheHit=%3"_s.arg(fileName)
                        .arg(result.bytes.size())
                        .arg(result.fromCache ? u"true"_s : u"false"_s));
        std::optional<QString> saved;
        // The inner try keeps a failed save apart from a failed build. The finished bytes are
        // still in result, so an exception leaves saved empty and reportSave can offer the file
        // dialog.
        try {
            QCoro::Task<std::optional<QString>> automatic
                = saveAutomatically(*gallery, *clock, support, result.bytes, fileName);
            saved = co_await std::move(automatic);
        } catch (const std::exception &error) {
            debugPdfLog(u"Automatic PDF save failed: "_s + QString::fromUtf8(error.what()));
        }
        // With the reader closed the saved file stays where it is, and neither a message nor a
        // dialog appears.
        if (*alive) {
            QCoro::Task<> reporting = reportSave(saved, result.bytes, fileName);
            co_await std::move(reporting);
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromStdString(error.what());
        qWarning().noquote() << u"PDF export failed: "_s + text;
        if (*alive)
            message(BookEditingTexts::exportFailed + text, true);
    }
    if (*alive) {
        m_isExportingPdf = false;
        changed();
    }
}

// Gathers what shapes the PDF into one JSON object and returns its SHA-1 as 40 hex digits. The
// same book, options and typography give the same key, and one changed segment gives another.
// Unset callbacks are replaced by an empty book, the default sizes and no segments, so a key
// results even without a reader.
QString BookExportController::buildPdfExportCacheKey(const BookPdfExportOptions &options) const
{
    const BookModel book = m_reader.book ? m_reader.book() : BookModel {};
    const auto [fontSize, lineHeight] = m_reader.typography ? m_reader.typography() : std::pair {18.0, 1.6};
    ordered_json object = ordered_json::object();
    object["bookId"] = book.id.toStdString();
    object["title"] = book.title.toStdString();
    // Has to agree with the quality set on the request in exportBookToPdf; a second quality would
    // need its own value here.
    object["quality"] = "print";
    object["options"] = options.cacheDescriptor().toStdString();
    object["fontSize"] = fontSize;
    object["lineHeight"] = lineHeight;
    object["useZaze"] = m_reader.useZaze && m_reader.useZaze();
    ordered_json segments = ordered_json::array();
    if (m_reader.segments) {
        for (const Segment &segment : m_reader.segments()) {
            ordered_json key = segmentKey(segment);
            // A picture replaced in place keeps its address: the file's size and time tell the new one.
            if (segment.isImage())
                key["picture"] = pictureStamp(segment.imagePath().value_or(QString())).toStdString();
            segments.push_back(std::move(key));
        }
    }
    object["segments"] = segments;
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(object.dump()), QCryptographicHash::Sha1).toHex());
}

// A file of 2048 bytes last modified at 1000 ms gives "2048:1000". Nothing is downloaded for the
// stamp: a picture not yet on disk gives an empty one, so the key changes once the file has
// arrived.
QString BookExportController::pictureStamp(const QString &path) const
{
    const QString url = path.trimmed();
    if (url.isEmpty())
        return {};
    QString file;
    if (QFileInfo(url).isAbsolute())
        file = url;
    else if (BookImageFiles *images = m_reader.imageFiles ? m_reader.imageFiles() : nullptr)
        file = images->getLocalImagePath(url);
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists())
        return {};
    return QString::number(info.size()) + u':' + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Finds a local file for the path, downloading it if needed, and has it decoded on a worker. An
// absolute path is used directly when it lies in a permitted folder; another address goes through
// the reader's BookImageFiles. The path is taken by value because it is still needed after the
// waits.
QCoro::Task<std::optional<BookExportImageAsset>> BookExportController::loadExportImageAssetByPath(QString path)
{
    const QString url = path.trimmed();
    if (url.isEmpty())
        co_return std::nullopt;
    try {
        QString file;
        if (QFileInfo(url).isAbsolute()) {
            // Only the book's own folder and the picture cache are read; a segment cannot name another file.
            const QString bookDirectory = m_reader.bookDirectory ? m_reader.bookDirectory() : QString();
            if (isPathInside(url, bookDirectory) || isPathInside(url, m_deps.imageCacheDirectory))
                file = url;
        }
        BookImageFiles *images = m_reader.imageFiles ? m_reader.imageFiles() : nullptr;
        // A path starting with a slash is never treated as a download address, so one refused
        // above ends as no picture.
        if (file.isEmpty() && images && !url.startsWith(u'/')) {
            file = images->getLocalImagePath(url);
            // A file already on disk skips both waits. Otherwise the store is asked, and only a
            // picture it does not report as downloaded is fetched; the fetched path then replaces
            // the local one.
            if (!QFileInfo::exists(file)) {
                const std::shared_ptr<bool> alive = m_alive;
                QCoro::Task<bool> checking = images->isImageDownloaded(url);
                const bool downloaded = co_await std::move(checking);
                if (!*alive)
                    co_return std::nullopt;
                if (!downloaded) {
                    QCoro::Task<QString> fetching = images->downloadImage(url);
                    file = co_await std::move(fetching);
                }
            }
        }
        // Covers every way of getting here without a file: a refused path, no picture store, or a
        // download that gave no path or one that does not exist.
        if (file.isEmpty() || !QFileInfo::exists(file))
            co_return std::nullopt;
        QCoro::Task<std::optional<BookExportImageAsset>> decoding
            = threadHandOff::run([file] { return decodeAsPng(file); });
        const std::optional<BookExportImageAsset> asset = co_await std::move(decoding);
        co_return asset;
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Document export image load failed: %1 (%2)"_s.arg(url, QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Not a coroutine itself: it passes on the task of saveAutomatically, whose frame owns the moved
// bytes and name.
QCoro::Task<std::optional<QString>> BookExportController::savePdfToAutomaticLocation(QByteArray bytes, QString fileName)
{
    return saveAutomatically(
        m_deps.gallery, m_deps.clock, m_deps.supportDirectory, std::move(bytes), std::move(fileName));
}

// Being static it has no controller to lose, so it runs to its end after the reader has closed.
// The gallery must stay alive through the first wait, since lastSavedPath is read after it.
QCoro::Task<std::optional<QString>> BookExportController::saveAutomatically(
    GalleryExportService &gallery, Clock &clock, QString supportDirectory, QByteArray bytes, QString fileName)
{
    const QFileInfo info(fileName);
    // "Book_x.docx" splits into the stem "Book_x" and the extension ".docx"; a name without a
    // suffix is taken for a PDF. completeBaseName cuts at the last dot only, so "Vol.2_x.pdf"
    // keeps "Vol.2_x".
    const QString extension = info.suffix().isEmpty() ? u".pdf"_s : u'.' + info.suffix();
    QString stem = info.completeBaseName().trimmed();
    if (stem.isEmpty())
        stem = u"kitap"_s;
    GalleryExportService *const saver = &gallery;
    const qint64 nowMs = clock.nowUtcMs();
    // The saver gets the extension without its dot, while writeInto below expects it with the dot.
    QCoro::Task<bool> saving = saver->saveBytes(bytes, stem, extension.mid(1));
    if (co_await std::move(saving)) {
        const std::optional<QString> saved = saver->lastSavedPath();
        co_return saved;
    }
    // Reached only when the gallery did not save. The stem is cleaned here because writeInto uses
    // it in a path as it is.
    const QString safeStem = GalleryExportService::safeBaseName(stem, GalleryExportService::Spaces::Kept);
    QCoro::Task<std::optional<QString>> writing
        = threadHandOff::run([supportDirectory, safeStem, extension, bytes, nowMs] {
              return writeInto(supportDirectory, safeStem, extension, bytes, nowMs);
          });
    const std::optional<QString> written = co_await std::move(writing);
    co_return written;
}

QCoro::Task<> BookExportController::reportSave(std::optional<QString> saved, QByteArray bytes, QString fileName)
{
    if (saved) {
        message(BookEditingTexts::saved + *saved, false);
        co_return;
    }
    // No share sheet here: the file dialog's save takes its place.
    message(BookEditingTexts::notSavedAutomatically, true);
    const std::shared_ptr<bool> alive = m_alive;
    QWidget *context = m_reader.context ? m_reader.context() : nullptr;
    QCoro::Task<std::optional<QString>> asking = m_deps.fileDialogs.saveFile(context,
        SaveFileRequest {.title = BookEditingTexts::pdfExport,
            .suggestedName = fileName,
            .filters = {FileDialogFilter {u"PDF"_s, {u"*.pdf"_s}}},
            .directory = {}});
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || !*alive)
        co_return;
    QSaveFile file(*chosen);
    // The chosen file may already exist. Its old content stays until commit replaces it, so a
    // failed write does not destroy it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        message(BookEditingTexts::exportFailed + file.errorString(), true);
        co_return;
    }
    message(BookEditingTexts::saved + *chosen, false);
}

// Translates the dialog's options for the PDF service. A preset added to the enumeration needs a
// case here, otherwise pageFormat keeps its default. Margins are copied unchanged, with left and
// right kept apart for odd and even pages.
BookPdfExportOptions BookExportController::pdfOptionsFor(const DocumentExportOptions &options)
{
    BookPdfExportOptions pdf;
    switch (options.preset) {
    case BookPdfPagePreset::a4:
        pdf.pageFormat = BookPdfExportOptions::a4();
        break;
    case BookPdfPagePreset::a5:
        pdf.pageFormat = BookPdfExportOptions::a5();
        break;
    case BookPdfPagePreset::format32:
        pdf.pageFormat = BookPdfExportOptions::format32();
        break;
    }
    pdf.suffix = DocumentExportOptions::presetSuffix(options.preset);
    pdf.top = options.top;
    pdf.bottom = options.bottom;
    pdf.oddLeft = options.oddLeft;
    pdf.oddRight = options.oddRight;
    pdf.evenLeft = options.evenLeft;
    pdf.evenRight = options.evenRight;
    pdf.monochrome = options.monochrome;
    return pdf;
}

// "Why? A/B  C" becomes "Why__A_B_C": the question mark and the slash each turn into "_", and a
// run of white space into a single one. A title of only spaces is trimmed to nothing and gives the
// fallback, whereas "?" gives "_".
QString BookExportController::sanitizePdfFileName(const QString &title)
{
    QString stem = title.trimmed();
    for (const QChar c : u"\\/:*?\"<>|")
        stem.replace(c, u'_');
    QString out;
    bool inSpace = false;
    for (const QChar c : stem) {
        if (c.isSpace()) {
            if (!inSpace)
                out.append(u'_');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out.isEmpty() ? u"kitap"_s : out;
}
