// The book cover cache: one cover file per book in <support>/book_covers, found among the
// server's upload paths, the record's addresses and the covers packed with the application.

#include "app/services/books/book_cover_cache.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_error.h"
#include "app/platform/http/http_stream.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/packed_cover_ids.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/books/book_id.h"
#include "app/utils/files/atomic_file.h"
#include "app/utils/files/image_bytes.h"
#include "app/utils/json/json.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A cover file of this size or smaller is taken as damaged without looking at its content.
constexpr qint64 kDamagedCoverMaxBytes = 24;
// The damage check reads only this many leading bytes, so it costs little even for a large
// picture.
constexpr qint64 kCoverProbeBytes = 64;
const QByteArray kCoverAccept = "image/*,*/*;q=0.8";

// Log form of an identifier: at most its first eight characters, or "?" when it is blank.
QString shortBookId(const QString &id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return u"?"_s;
    return trimmed.size() > 8 ? trimmed.left(8) : trimmed;
}

QString shortBookTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return u"<untitled>"_s;
    // Titles of up to 32 characters pass whole; a longer one becomes 29 characters and an
    // ellipsis.
    return trimmed.size() > 32 ? trimmed.left(29) + u'…' : trimmed;
}

QString shortenSource(const QString &source)
{
    // The end is kept because it holds the file name, which tells sources apart: 79 characters and
    // the ellipsis make 80.
    return source.size() > 80 ? u'…' + source.right(79) : source;
}

void logCover(const BookModel &book, const QString &message)
{
    qDebug().noquote() << u"[Cover] "_s + shortBookId(book.id) + u" \""_s + shortBookTitle(book.title) + u"\": "_s
            + message;
}

QString coverFailureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Carries the outcome and its reason together out of the worker thread that writes the file.
struct CoverWrite {
    bool written = false;
    QString failure;
};

// The atomic write keeps a half-written picture from appearing under the final name if writing
// breaks off.
CoverWrite writeCoverFile(const QString &path, const QByteArray &bytes)
{
    CoverWrite write;
    write.written = writeFileAtomically(path, bytes, &write.failure);
    return write;
}

} // namespace

// m_db is taken from m_context, so m_context must be declared before it in the class: members are
// initialised in the order of declaration, not in the order of this list.
BookCoverCache::BookCoverCache(Context context, std::unique_ptr<HttpClient> client)
    : m_context(std::move(context))
    , m_db(m_context.db)
    , m_client(std::move(client))
{
}

// Coroutines may still be suspended when the cache goes. Those that hold their own copy of this
// shared flag can read it afterwards and learn that the members are gone.
BookCoverCache::~BookCoverCache()
{
    *m_alive = false;
}

// ---- order and queue ----

BookCoverCache::BookList BookCoverCache::prioritizeCoverWarmBooks(const BookList &books)
{
    // The list keeps one entry for each trimmed identifier and the hash keeps the record, so for a
    // repeated book the last record given wins. Books with a blank identifier are left out.
    QStringList order;
    QHash<QString, BookModel> byId;
    for (const BookModel &book : books) {
        const QString id = book.id.trimmed();
        if (id.isEmpty())
            continue;
        if (!byId.contains(id))
            order.append(id);
        byId.insert(id, book);
    }
    struct Ranked {
        qint64 created;
        BookModel book;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(order.size());
    for (const QString &id : order) {
        const BookModel &book = byId[id];
        // A negative creation time is raised to 0, so such books tie with each other and their
        // update time decides.
        ranked.push_back({std::max<qint64>(book.createdDateMillis(), 0), book});
    }
    // Newest creation first, then latest update, then identifier, which makes the order
    // repeatable. With A (created 200, updated 5), B (200, 9) and C (300, 1) the result is C, B,
    // A.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.created != b.created)
            return a.created > b.created;
        if (a.book.updatedAt != b.book.updatedAt)
            return a.book.updatedAt > b.book.updatedAt;
        return a.book.id < b.book.id;
    });
    BookList result;
    result.reserve(qsizetype(ranked.size()));
    for (Ranked &entry : ranked)
        result.append(std::move(entry.book));
    return result;
}

// Queues the chosen books and does not wait for their covers. A negative limit counts as 0 and
// adds nothing.
QCoro::Task<> BookCoverCache::cacheMissingCovers(BookList books, int limit)
{
    if (books.isEmpty())
        co_return;
    const BookList chosen = prioritizeCoverWarmBooks(books).mid(0, std::max(limit, 0));
    for (const BookModel &book : chosen) {
        // A book already waiting keeps its place in the order, while its record is replaced by the
        // newer one below.
        if (!m_coverQueue.contains(book.id))
            m_coverQueueOrder.append(book.id);
        m_coverQueue.insert(book.id, book);
    }
    // One drain at a time empties the queue; a call made meanwhile only adds to it. The flag is
    // set before the start because a QCoro task begins running as soon as it is called.
    if (!m_coverBackfillRunning && !m_coverQueueOrder.isEmpty()) {
        m_coverBackfillRunning = true;
        drainCoverBackfillQueue();
    }
}

void BookCoverCache::drainCoverBackfillQueue()
{
    GlobalErrorHandler::startGuarded(runCoverDrain());
}

QCoro::Task<> BookCoverCache::runCoverDrain()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // The queue is looked at afresh in each round, so books added during a wait are picked up
        // by the same drain.
        while (!m_coverQueueOrder.isEmpty()) {
            BookList step;
            for (const QString &id : m_coverQueueOrder.mid(0, kCoverBatchSize))
                step.append(m_coverQueue.take(id));
            // The batch leaves the queue before the wait. New books may be appended meanwhile, and
            // a batch that fails must not be taken again.
            m_coverQueueOrder.remove(0, step.size());
            QCoro::Task<int> caching = cacheCoversTogether(std::move(step));
            co_await std::move(caching);
            if (!*alive)
                co_return;
            QCoro::Task<> pause = m_context.clock.delay(kCoverDrainPause);
            co_await std::move(pause);
            if (!*alive)
                co_return;
        }
        // No wait lies between finding the queue empty and clearing the flag, so a book queued
        // after this starts a new drain.
        m_coverBackfillRunning = false;
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        qDebug().noquote() << "[Cover] background drain failed:" << error.what();
        m_coverBackfillRunning = false;
        // The failed batch is already out of the queue, so the new drain goes on with the books
        // behind it and cannot circle on the same failure.
        if (!m_coverQueueOrder.isEmpty()) {
            m_coverBackfillRunning = true;
            drainCoverBackfillQueue();
        }
    }
}

// Runs one batch side by side and answers how many covers were newly saved. If a book throws, the
// first exception is passed on once the whole batch has ended, and the count is lost.
QCoro::Task<int> BookCoverCache::cacheCoversTogether(BookList books)
{
    std::vector<QCoro::Task<bool>> running;
    running.reserve(size_t(books.size()));
    // The tasks start when they are created here, so the downloads overlap; the loop below only
    // collects their results in turn.
    for (const BookModel &book : books)
        running.push_back(cacheCoverForBook(book, false));
    int saved = 0;
    std::exception_ptr failure;
    for (QCoro::Task<bool> &task : running) {
        // Catching for each task keeps the loop going, so no download of the batch is left
        // unawaited when the exception leaves.
        try {
            if (co_await std::move(task))
                ++saved;
        } catch (const std::exception &) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return saved;
}

// In contrast to the queue, the caller waits here until the chosen books are through. An exception
// from a batch ends the run and reaches the caller, so later batches are not tried.
QCoro::Task<int> BookCoverCache::warmCoverCache(BookList books, int limit)
{
    if (limit <= 0)
        co_return 0;
    const BookList chosen = prioritizeCoverWarmBooks(books).mid(0, limit);
    const std::shared_ptr<bool> alive = m_alive;
    int saved = 0;
    for (qsizetype at = 0; at < chosen.size(); at += kCoverBatchSize) {
        QCoro::Task<int> caching = cacheCoversTogether(chosen.mid(at, kCoverBatchSize));
        saved += co_await std::move(caching);
        QCoro::Task<> pause = m_context.clock.delay(kCoverWarmPause);
        co_await std::move(pause);
        if (!*alive)
            co_return saved;
    }
    co_return saved;
}

// ---- one book ----

QCoro::Task<bool> BookCoverCache::cacheCoverForBook(BookModel book, bool forceRefresh)
{
    // Copied because the book is moved into the lambda below, while the identifier is needed again
    // for the clean-up.
    const QString id = book.id;
    // One flight for each identifier keeps two downloads from writing the same cover file at once.
    std::shared_ptr<SingleFlight<bool>> &slot = m_coverInFlight[id];
    if (!slot)
        slot = std::make_shared<SingleFlight<bool>>();
    // A pointer of our own keeps the flight alive through the wait, even if its map entry is
    // erased or the map grows and the reference above no longer holds.
    const std::shared_ptr<SingleFlight<bool>> flight = slot;
    const std::shared_ptr<bool> alive = m_alive;
    // A call that joins a running download shares its answer; its own force flag plays no part.
    QCoro::Task<bool> joining
        = flight->run([this, book = std::move(book), forceRefresh] { return cacheCoverIfNeeded(book, forceRefresh); });
    // The exception is held back so that the map is tidied after a failure as well as after a
    // success.
    std::exception_ptr failure;
    bool saved = false;
    try {
        saved = co_await std::move(joining);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // The entry goes only when the flight is idle and still the one stored: a later caller may
    // have started it again, or put a new flight under the same identifier.
    if (*alive && !flight->isRunning()) {
        const auto entry = m_coverInFlight.find(id);
        if (entry != m_coverInFlight.end() && entry->second == flight)
            m_coverInFlight.erase(entry);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return saved;
}

QCoro::Task<std::optional<QString>> BookCoverCache::localCoverPathForBook(QString bookId)
{
    QCoro::Task<std::optional<BookModel>> reading = m_db.getBookById(std::move(bookId));
    const std::optional<BookModel> book = co_await std::move(reading);
    // An unknown book, a null path and a blank path all come out as no path.
    const QString path = book && book->localCoverPath ? book->localCoverPath->trimmed() : QString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

// Answers true only when a new cover was saved. False covers a cover that is still good as well as
// one that could not be had, so it does not by itself mean failure.
QCoro::Task<bool> BookCoverCache::cacheCoverIfNeeded(BookModel book, bool forceRefresh)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The packed identifiers are needed before the sources can be listed, since they decide
    // whether packed covers are among them.
    QCoro::Task<QSet<QString>> loadingIds = ensureBundledCoverIds();
    const QSet<QString> packedIds = co_await std::move(loadingIds);
    if (!*alive)
        co_return false;
    const QStringList candidates = coverSourceCandidates(book, packedIds);
    if (candidates.isEmpty()) {
        logCover(book, u"no cover sources — skipping"_s);
        co_return false;
    }

    // A failure reading the stored path reaches the caller.
    QCoro::Task<std::optional<QString>> readingPath = localCoverPathForBook(book.id);
    const std::optional<QString> storedPath = co_await std::move(readingPath);
    if (!*alive)
        co_return false;
    // The row is preferred to the record handed in, which may have waited in the queue while the
    // row changed.
    const QString current = storedPath.value_or(book.localCoverPath.value_or(QString()));

    // From here on a failure is logged and answered with false, unlike the reads above.
    try {
        QCoro::Task<QString> locating = m_context.supportDirectory();
        const QString support = co_await std::move(locating);
        if (!*alive)
            co_return false;
        const QString coverFolder = support.isEmpty() ? QString() : support + u'/' + kCoverFolder;
        // A missing file goes on to the download, a damaged one too after its removal, and a sound
        // one only when a refresh is forced or the book is newer than the file.
        if (!current.isEmpty() && QFileInfo::exists(current)) {
            if (isCorruptedCoverFile(current)) {
                logCover(book, u"cached file is corrupted, re-downloading"_s);
                // Only our own cache files are ours to delete; a path from elsewhere is left alone.
                const QString cleanCurrent = QDir::cleanPath(QFileInfo(current).absoluteFilePath());
                // The added slash keeps a neighbouring folder whose name merely begins the same
                // from counting as the cover folder.
                if (!coverFolder.isEmpty() && cleanCurrent.startsWith(QDir::cleanPath(coverFolder) + u'/'))
                    QFile::remove(cleanCurrent);
            } else if (!forceRefresh && !isBookCoverStale(book, current)) {
                co_return false;
            }
        }
        if (support.isEmpty()) {
            logCover(book, u"no app support path; cannot cache"_s);
            co_return false;
        }
        const QString fileStem = book.id.trimmed();
        // The identifier comes from the server and becomes a file name.
        if (!isValidBookId(fileStem)) {
            logCover(book, u"identifier cannot name a cover file; skipping"_s);
            co_return false;
        }
        if (!QDir().mkpath(coverFolder))
            throw std::runtime_error("cannot create " + coverFolder.toStdString());
        const qsizetype count = candidates.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QString &candidate = candidates[i];
            // The extension follows the source, so the file name can differ between attempts: book
            // "42" is saved as "42.png" from "cover.png" and as "42.jpg" from an address without a
            // known extension.
            const QString target = coverFolder + u'/' + fileStem + resolveCoverExtension(candidate);
            logCover(book, u"try %1/%2 "_s.arg(i + 1).arg(count) + shortenSource(candidate));
            QCoro::Task<bool> fetching = cacheCoverFromSource(book, target, candidate);
            const bool saved = co_await std::move(fetching);
            // The cover may already be saved, so the answer is kept, but the change callback
            // belongs to the destroyed object and must not be called.
            if (!*alive)
                co_return saved;
            if (saved) {
                logCover(book, u"✓ saved to "_s + shortenSource(target));
                // Listeners hear of the change only after the file and the row are in place, and
                // the first source that works ends the search.
                m_context.coversChanged();
                co_return true;
            }
        }
        logCover(book, u"✗ all %1 source(s) failed"_s.arg(count));
        co_return false;
    } catch (const std::exception &error) {
        logCover(book, u"✗ unexpected error: "_s + coverFailureText(error));
        co_return false;
    }
}

// ---- sources ----

QStringList BookCoverCache::coverSourceCandidates(const BookModel &book, const QSet<QString> &packedIds) const
{
    // Trailing slashes go so that the upload paths below join with a single one.
    QString base = m_context.api.primaryBaseUrl();
    while (base.endsWith(u'/'))
        base.chop(1);
    QStringList candidates;
    const auto offer = [&candidates, &base](const std::optional<QString> &value) {
        if (!value)
            return;
        const std::optional<QString> cleaned = sanitizeNetworkUrl(*value, base, RelativeUrl::PrependBase);
        QString candidate = cleaned.value_or(*value).trimmed();
        if (candidate.isEmpty())
            return;
        // Packed covers are recognised later by "assets/" without a leading slash, so that form is
        // settled here.
        if (candidate.startsWith(u"/assets/"))
            candidate.remove(0, 1);
        // Only packed paths and HTTP addresses can be fetched. An address offered twice, such as a
        // thumbnail equal to the cover, is tried once, at its earlier place.
        const bool usable
            = candidate.startsWith(u"assets/") || candidate.startsWith(u"http://") || candidate.startsWith(u"https://");
        if (usable && !candidates.contains(candidate))
            candidates.append(candidate);
    };
    const QString id = book.id.trimmed();
    if (!id.isEmpty()) {
        // The order of the offers is the order of the attempts: the server's upload paths, then
        // the record's own addresses, then the packed covers as the last resort.
        offer(base + u"/uploads/"_s + id + u"/cover.png"_s);
        offer(base + u"/uploads/"_s + id + u"/cover.jpg"_s);
    }
    offer(book.getValidThumbnailUrl());
    offer(book.coverUrl);
    offer(book.thumbnailUrl);
    // The set tells that a cover is packed but not its extension, so all four are offered; for
    // other books these attempts would be in vain.
    if (!id.isEmpty() && packedIds.contains(id)) {
        for (const QString &extension : {u".png"_s, u".jpg"_s, u".jpeg"_s, u".webp"_s})
            offer(kPackedCoverPrefix + id + extension);
    }
    return candidates;
}

QCoro::Task<QSet<QString>> BookCoverCache::ensureBundledCoverIds()
{
    // The optional is tested, not the set, so an empty result also counts as loaded.
    if (m_packedCoverIds) {
        QSet<QString> ids = *m_packedCoverIds; // a copy: co_return moves from the name it is given
        co_return ids;
    }
    // Books of one batch ask at the same time; sharing one flight lets them wait for a single
    // read.
    QCoro::Task<QSet<QString>> loading = m_packedCoverIdsLoading.run([this] { return loadBundledCoverIds(); });
    QSet<QString> ids = co_await std::move(loading);
    co_return ids;
}

QCoro::Task<QSet<QString>> BookCoverCache::loadBundledCoverIds()
{
    const std::shared_ptr<bool> alive = m_alive;
    // The root is settled before the hand-off and copied into the lambda, so the worker thread
    // touches no member of the cache.
    const QString root = m_context.assetRoot.isEmpty() ? AssetBundle::root().rootDir() : m_context.assetRoot;
    QCoro::Task<packedCoverIds::Read> reading
        = threadHandOff::run([root] { return packedCoverIds::read(root, kSnapshotAsset); });
    packedCoverIds::Read read = co_await std::move(reading);
    if (!read.failure.isEmpty())
        qDebug().noquote() << u"[Cover] failed to load bundled cover id set: "_s + read.failure;
    // Kept after a failure too: the asset is read once.
    if (*alive)
        m_packedCoverIds = read.ids;
    qDebug().noquote() << u"[Cover] bundled cover id set ready: %1 entries"_s.arg(read.ids.size());
    co_return read.ids;
}

// Fetches one source, packed or remote, and stores it. Exceptions end here as a logged false,
// which lets the caller's loop move on to the next source.
QCoro::Task<bool> BookCoverCache::cacheCoverFromSource(BookModel book, QString targetPath, QString candidate)
{
    const QString shortSource = shortenSource(candidate);
    try {
        // A packed cover is read on a worker thread and goes straight to storing; the size and
        // picture tests apply to downloads.
        if (candidate.startsWith(u"assets/")) {
            const QString root = m_context.assetRoot.isEmpty() ? AssetBundle::root().rootDir() : m_context.assetRoot;
            QCoro::Task<QByteArray> loading
                = threadHandOff::run([root, candidate] { return AssetBundle(root).load(candidate); });
            QByteArray bytes = co_await std::move(loading);
            QCoro::Task<bool> recording = recordCover(book.id, targetPath, std::move(bytes));
            const bool recorded = co_await std::move(recording);
            co_return recorded;
        }
        // Strict parsing rejects a malformed address instead of repairing it into something else.
        const QUrl url(candidate, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
            logCover(book, u"invalid URL "_s + shortSource);
            co_return false;
        }
        QCoro::Task<bool> downloading = downloadCover(book, targetPath, url, shortSource);
        const bool saved = co_await std::move(downloading);
        co_return saved;
    } catch (const std::exception &error) {
        logCover(book, u"error on "_s + shortSource + u" → "_s + coverFailureText(error));
        co_return false;
    }
}

QCoro::Task<bool> BookCoverCache::downloadCover(BookModel book, QString targetPath, QUrl url, QString shortSource)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<HttpHeaders> building = coverRequestHeaders(url);
    HttpRequest request("GET", url);
    request.headers = co_await std::move(building);
    if (!*alive)
        co_return false;
    // One limit for the whole answer, body included: the stream is read under the same cancellation.
    CancellationToken cancellation = request.cancellation;
    // A timeout reaches the code below as an ordinary exception from the cancelled request; this
    // flag lets the handler tell it from a network error. It is shared so that the timer's
    // callback needs nothing from this coroutine's frame.
    auto timedOut = std::make_shared<bool>(false);
    const ClockTimer limit = m_context.clock.singleShot(kCoverTimeout, [timedOut, cancellation]() mutable {
        *timedOut = true;
        cancellation.cancel();
    });
    QByteArray body;
    QByteArray contentType;
    try {
        QCoro::Task<std::unique_ptr<HttpStream>> opening = m_client->open(std::move(request));
        const std::unique_ptr<HttpStream> stream = co_await std::move(opening);
        // The status is known before the body is read, so an error page is never downloaded in
        // full.
        if (!stream->isSuccess()) {
            logCover(book, u"HTTP %1 for "_s.arg(stream->status()) + shortSource);
            co_return false;
        }
        contentType = stream->headers().value("content-type").value_or(QByteArray());
        // The announced length allows an early refusal. When the header is absent or not a number
        // it counts as 0, and the running total in the loop enforces the limit instead.
        bool tooLarge = stream->headers().value("content-length").value_or("0").trimmed().toLongLong() > kMaxCoverBytes;
        while (!tooLarge) {
            QCoro::Task<QByteArray> reading = stream->read();
            const QByteArray piece = co_await std::move(reading);
            // An empty piece marks the end of the body.
            if (piece.isEmpty())
                break;
            body += piece;
            // Tested after each piece, so memory use passes the limit by no more than one piece.
            tooLarge = body.size() > kMaxCoverBytes;
        }
        if (tooLarge) {
            // Cancelling stops the rest of an oversized answer from being transferred.
            cancellation.cancel();
            logCover(book,
                u"non-image payload (content-type=\"%1\", bytes>%2) from "_s
                        .arg(QString::fromLatin1(contentType.trimmed().toLower()))
                        .arg(kMaxCoverBytes)
                    + shortSource);
            co_return false;
        }
    } catch (const std::exception &error) {
        if (*timedOut)
            logCover(book, u"timeout (12s) on "_s + shortSource);
        else
            logCover(book, u"error on "_s + shortSource + u" → "_s + coverFailureText(error));
        co_return false;
    }
    if (!*alive)
        co_return false;
    if (body.isEmpty()) {
        logCover(book, u"empty body from "_s + shortSource);
        co_return false;
    }
    // A server can answer 200 with an HTML page, so the bytes are judged along with the declared
    // type before anything reaches the disk.
    if (!imageBytes::looksLikeImagePayload(contentType, body)) {
        logCover(book,
            u"non-image payload (content-type=\"%1\", bytes=%2) from "_s
                    .arg(QString::fromLatin1(contentType.trimmed().toLower()))
                    .arg(body.size())
                + shortSource);
        co_return false;
    }
    QCoro::Task<bool> recording = recordCover(book.id, targetPath, std::move(body));
    const bool recorded = co_await std::move(recording);
    co_return recorded;
}

QCoro::Task<bool> BookCoverCache::recordCover(QString bookId, QString targetPath, QByteArray bytes)
{
    // The bytes are moved into the worker's lambda, which avoids a copy and keeps the disk write
    // off the calling thread.
    QCoro::Task<CoverWrite> writing
        = threadHandOff::run([targetPath, bytes = std::move(bytes)] { return writeCoverFile(targetPath, bytes); });
    const CoverWrite write = co_await std::move(writing);
    // The file comes before the row: after a failed write the row keeps its old path and does not
    // point to a file that was never made.
    if (!write.written) {
        qDebug().noquote() << u"[Cover] write failed: "_s + write.failure;
        co_return false;
    }
    QCoro::Task<> storing = m_db.updateBookLocalState(bookId, BookLocalState {.localCoverPath = targetPath});
    co_await std::move(storing);
    co_return true;
}

QCoro::Task<HttpHeaders> BookCoverCache::coverRequestHeaders(QUrl url)
{
    HttpHeaders headers;
    headers.set("Accept", kCoverAccept);
    // The token goes only to the back end's own origins, and only encrypted: isAppOrigin also accepts plain HTTP.
    if (url.scheme() != u"https" || !m_context.api.isAppOrigin(url))
        co_return headers;
    try {
        // A failure to read the token leaves the request without an Authorization header instead
        // of ending the attempt.
        QCoro::Task<QString> reading = TokenStore::trimmedAccessToken(m_context.tokens);
        const QString trimmed = co_await std::move(reading);
        if (!trimmed.isEmpty())
            headers.set("Authorization", "Bearer " + trimmed.toUtf8());
    } catch (const std::exception &) {
        // Without a token the cover may still be public.
    }
    co_return headers;
}

// ---- file rules ----

QString BookCoverCache::resolveCoverExtension(const QString &candidate)
{
    static const QStringList known {u".png"_s, u".jpg"_s, u".jpeg"_s, u".webp"_s, u".gif"_s, u".bmp"_s, u".avif"_s};
    QString path;
    // A packed path is used as it is. For an address only the path part counts, so "cover.PNG?v=3"
    // gives ".png".
    if (candidate.startsWith(u"assets/")) {
        path = candidate;
    } else {
        const QUrl url(candidate, QUrl::StrictMode);
        if (!url.isValid())
            return u".jpg"_s;
        path = url.path();
    }
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one that begins with its only dot (0), such as ".png";
    // both get ".jpg".
    if (dot <= 0)
        return u".jpg"_s;
    // Only a picture extension may end a cover file's name.
    const QString extension = name.mid(dot).toLower();
    return known.contains(extension) ? extension : u".jpg"_s;
}

bool BookCoverCache::isBookCoverStale(const BookModel &book, const QString &path)
{
    // Without an update time there is nothing to compare with, so the file is kept.
    if (book.updatedAt <= 0)
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    const QDateTime modified = info.lastModified().toUTC();
    // A file modified at 1000 is stale for a book updated at 2000 (milliseconds); equal times
    // count as fresh. An unreadable modification time leads to a new download.
    return !modified.isValid() || modified.toMSecsSinceEpoch() < book.updatedAt;
}

bool BookCoverCache::isCorruptedCoverFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is of no use as a cover, so it counts as damaged.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    if (file.size() <= kDamagedCoverMaxBytes)
        return true;
    const QByteArray head = file.read(kCoverProbeBytes);
    // A known picture signature settles the matter. Bytes that are neither a known picture nor
    // HTML are kept, so a format without a listed signature is not fetched again and again.
    if (imageBytes::hasKnownImageSignature(head))
        return false;
    return imageBytes::looksLikeHtml(head);
}
