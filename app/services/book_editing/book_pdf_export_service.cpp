/*
 * Answers an export request from a cache of finished PDFs or builds the document. A build
 * registers the fonts, awaits the pictures one at a time, then hands the shrinking of pictures and
 * the rendering to a worker and stores the result under the request's key. The cache is one object
 * shared by every service instance in the process, so its two public steps, find and store, each
 * take its mutex.
 */
#include "app/services/book_editing/book_pdf_export_service.h"

#include "app/services/book_editing/book_pdf_fonts.h"
#include "app/services/book_editing/book_pdf_renderer.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <list>

using namespace Qt::StringLiterals;

namespace {

// The process's finished documents, oldest first.
struct DocumentCache {
    QMutex mutex;
    std::list<std::pair<QString, QByteArray>> entries;
    qint64 bytes = 0;

    // A hit leaves the entry where it is, so eviction follows the order of storing, not of last
    // use.
    std::optional<QByteArray> find(const QString &key)
    {
        const QMutexLocker locker(&mutex);
        for (const auto &[entryKey, value] : entries) {
            if (entryKey == key)
                return value;
        }
        return std::nullopt;
    }

    void store(const QString &key, const QByteArray &value)
    {
        const QMutexLocker locker(&mutex);
        // An entry with the same key goes first, so that its size is not counted twice; the new
        // value then becomes the newest entry.
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->first == key) {
                bytes -= it->second.size();
                entries.erase(it);
                break;
            }
        }
        // Makes room for the entry appended below: with 9 stored, 9 > 8 drops one and the append
        // brings the list back to 9.
        if (entries.size() > std::size_t(BookPdfExportService::kMaxCachedDocuments - 1))
            dropOldest();
        // The empty check comes first because dropOldest reads the front entry, which an empty
        // list does not have.
        while (!entries.empty() && bytes + value.size() > BookPdfExportService::kMaxCachedBytes)
            dropOldest();
        entries.emplace_back(key, value);
        bytes += value.size();
    }

    // The caller must hold the mutex and have checked that the list is not empty.
    void dropOldest()
    {
        bytes -= entries.front().second.size();
        entries.pop_front();
    }
};

DocumentCache &documentCache()
{
    static DocumentCache cache;
    return cache;
}

void report(const BookPdfExportRequest &request, const QString &phase, const QString &message, int completed)
{
    if (request.onProgress)
        request.onProgress(BookPdfProgress {phase, message, completed, int(request.document.blocks.size())});
}

} // namespace

BookPdfExportService::BookPdfExportService(QString assetRoot)
    : m_assetRoot(std::move(assetRoot))
{
}

QCoro::Task<BookPdfExportResult> BookPdfExportService::build(BookPdfExportRequest request)
{
    // Only the key is compared, so it must differ whenever the document or the options differ. A
    // hit returns before any progress is reported.
    if (const std::optional<QByteArray> cached = documentCache().find(request.cacheKey))
        co_return BookPdfExportResult {*cached, true};
    report(request, u"fonts"_s, u"Қаріптер дайындалуда"_s, 0);
    BookPdfFonts::ensureLoaded(m_assetRoot);

    // Each distinct picture once per build, loaded in order; a missing one becomes a placeholder box.
    QHash<QString, QByteArray> images;
    QSet<QString> missing;
    for (const BookDocumentBlock &block : std::as_const(request.document.blocks)) {
        const BookDocumentImageBlock *image = block.image();
        // The URL identifies a picture, so blocks sharing one reuse the first load, and a failed
        // URL is not tried again. Without a loader no picture is loaded at all.
        if (!image || images.contains(image->url) || missing.contains(image->url) || !request.loadImage)
            continue;
        QCoro::Task<std::optional<BookPdfImageAsset>> loading = request.loadImage(*image, request.quality);
        const std::optional<BookPdfImageAsset> asset = co_await std::move(loading);
        if (asset && !asset->bytes.isEmpty())
            images.insert(image->url, asset->bytes);
        else
            missing.insert(image->url);
    }

    // Copied out now because the request is moved into the worker's lambda on the next line, while
    // the key is still needed after the wait.
    const QString key = request.cacheKey;
    QCoro::Task<QByteArray> writing = threadHandOff::run([request = std::move(request), images]() {
        QHash<QString, QByteArray> prepared;
        for (auto it = images.begin(); it != images.end(); ++it)
            prepared.insert(it.key(), prepareImageBytes(it.value()));
        return BookPdfRenderer::render(request.document, request.options, prepared,
            [&request](int completed) { report(request, u"layout"_s, u"PDF құрастырылуда"_s, completed); });
    });
    const QByteArray bytes = co_await std::move(writing);
    documentCache().store(key, bytes);
    co_return BookPdfExportResult {bytes, false};
}

// Bytes that do not decode are returned unchanged. A picture of 5200 by 2600 pixels comes out as
// 2600 by 1300.
QByteArray BookPdfExportService::prepareImageBytes(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return bytes;
    constexpr int kLongestSide = 2600;
    if (std::max(image.width(), image.height()) <= kLongestSide)
        return bytes;
    const QImage scaled = image.width() >= image.height()
        ? image.scaledToWidth(kLongestSide, Qt::SmoothTransformation)
        : image.scaledToHeight(kLongestSide, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the picture is brought to an opaque format first.
    scaled.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 88);
    return out;
}
