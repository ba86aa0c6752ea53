/*
 * Keeps one picture file per article on disk, downloading it when the present copy is missing,
 * damaged or older than the article. The single and batch entry points both lead to
 * cacheThumbnailIfNeeded, which picks a network address, works out the file path, examines the
 * existing file and only then sends a request. The reply must look like an image before it is
 * written in one atomic step. The access token is read for each request that may carry it and is
 * not stored in the object. Failures on the download path end in false, so a batch carries on with
 * the next article.
 */
#include "app/services/articles/article_thumbnail_cache_service.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/http/http_time_limit.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/books/book_id.h"
#include "app/utils/files/atomic_file.h"
#include "app/utils/files/image_bytes.h"
#include "app/utils/json/json.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The limit itself still counts as damaged: a file of 24 bytes is rejected, one of 25 goes on to
// have its content examined.
constexpr qint64 kCorruptedSizeLimit = 24;
// Both the signature test and the HTML test on a stored file see at most this many bytes.
constexpr qint64 kSignatureBytes = 64;

} // namespace

ArticleThumbnailCacheService::ArticleThumbnailCacheService(Context context, std::shared_ptr<HttpClient> chain)
    : m_context(std::move(context))
    , m_client(std::move(chain))
{
}

ArticleThumbnailCacheService::~ArticleThumbnailCacheService() = default;

std::optional<QString> ArticleThumbnailCacheService::localThumbnailPath(const QString &articleId) const
{
    const QString id = contentText::trimmed(articleId);
    // The identifier comes from the server and becomes a file name: only a plain name may.
    if (id.isEmpty() || !isValidBookId(id))
        return std::nullopt;
    const QString support = m_context.supportDirectory ? m_context.supportDirectory() : QString();
    if (support.isEmpty())
        return std::nullopt;
    // For an accepted identifier "a1" and a support folder "/data" this gives
    // "/data/article_thumbnails/a1.img".
    return QDir::cleanPath(support + u'/' + kFolderName + u'/' + id + kFileExtension);
}

std::optional<QUrl> ArticleThumbnailCacheService::pickNetworkSource(const ArticleModel &article) const
{
    // Candidates are tried in the order the article gives them, and an unusable one only moves the
    // search on to the next.
    for (const QString &candidate : article.getThumbnailUrlCandidates()) {
        const QString trimmed = contentText::trimmed(candidate);
        if (trimmed.isEmpty())
            continue;
        // These prefixes must be caught before sanitizeNetworkUrl, which is told to prepend the
        // base to relative addresses: "assets/a.png" could otherwise become a server address. The
        // comparison is case-sensitive.
        bool local = false;
        for (const QStringView prefix : {u"assets/", u"file://", u"data:", u"blob:"})
            local = local || trimmed.startsWith(prefix);
        if (local)
            continue;
        const std::optional<QString> sanitized
            = sanitizeNetworkUrl(trimmed, m_context.routing.api.primaryBaseUrl(), RelativeUrl::PrependBase);
        if (!sanitized || sanitized->isEmpty())
            continue;
        const QUrl url(*sanitized);
        if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https"))
            return url;
    }
    return std::nullopt;
}

bool ArticleThumbnailCacheService::hasImageSignature(QByteArrayView bytes)
{
    return imageBytes::hasKnownImageSignature(bytes);
}

bool ArticleThumbnailCacheService::looksLikeHtml(QByteArrayView bytes)
{
    return imageBytes::looksLikeHtml(bytes);
}

bool ArticleThumbnailCacheService::looksLikeImagePayload(const HttpResponse &response)
{
    return imageBytes::looksLikeImagePayload(
        response.headers.value("content-type").value_or(QByteArray()), response.body);
}

bool ArticleThumbnailCacheService::isCorruptedThumbnail(const QString &path)
{
    QFile file(path);
    // A missing file also counts as corrupted, so callers that care about the difference check for
    // existence first, as cacheThumbnailIfNeeded does.
    if (!file.exists() || file.size() <= kCorruptedSizeLimit || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(kSignatureBytes);
    if (head.isEmpty())
        return true;
    // A known signature settles the matter. Without one, only content that looks like HTML is
    // condemned, so a picture in an unrecognised format is kept and not downloaded again each
    // time.
    if (hasImageSignature(head))
        return false;
    return looksLikeHtml(head);
}

std::optional<QDateTime> ArticleThumbnailCacheService::parseUpdatedAt(const ArticleModel &article)
{
    // The update time is preferred, then publication, then creation. A time that cannot be parsed
    // is passed over like a blank one, so a garbled updatedAt falls back to publishedAt.
    for (const std::optional<QString> *time : {&article.updatedAt, &article.publishedAt, &article.createdAt}) {
        if (!*time || contentText::isBlank(**time))
            continue;
        if (std::optional<QDateTime> parsed = json::parseIsoTime(contentText::trimmed(**time)))
            return parsed;
    }
    return std::nullopt;
}

bool ArticleThumbnailCacheService::isStale(const ArticleModel &article, const QString &path)
{
    const std::optional<QDateTime> updatedAt = parseUpdatedAt(article);
    // With no usable time there is nothing to compare against, so the copy is kept however old it
    // is.
    if (!updatedAt)
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    const QDateTime modified = info.lastModified().toUTC();
    // Both times are compared in UTC. A file written at 10:00 is stale for an article updated at
    // 10:05, while equal times count as up to date.
    return !modified.isValid() || modified < updatedAt->toUTC();
}

QCoro::Task<std::optional<QString>> ArticleThumbnailCacheService::readAccessToken()
{
    TokenStore *tokens = m_context.tokens;
    if (!tokens)
        tokens = co_await TokenStore::getInstance();
    std::optional<QString> token = co_await tokens->readToken();
    co_return token;
}

QCoro::Task<HttpHeaders> ArticleThumbnailCacheService::requestHeaders(QUrl url)
{
    HttpHeaders headers;
    headers.set("Accept", kAccept);
    // The token goes only to the back end's own origins, and only encrypted: isAppOrigin also accepts plain HTTP.
    if (url.scheme() != u"https" || !m_context.routing.api.isAppOrigin(url))
        co_return headers;
    try {
        const std::optional<QString> token = co_await readAccessToken();
        const QString trimmed = token ? contentText::trimmed(*token) : QString();
        // A blank stored token adds no header, so the request goes out without authorisation.
        if (!trimmed.isEmpty())
            headers.set("Authorization", "Bearer " + trimmed.toUtf8());
    } catch (const std::exception &) {
        // Without a token the picture may still be public.
    }
    co_return headers;
}

QCoro::Task<bool> ArticleThumbnailCacheService::cacheThumbnailIfNeeded(ArticleModel article)
{
    const std::optional<QUrl> source = pickNetworkSource(article);
    if (!source)
        co_return false;
    const std::optional<QString> path = localThumbnailPath(article.id);
    if (!path)
        co_return false;
    if (QFileInfo::exists(*path)) {
        // A corrupted file is deleted at once, so a failed download leaves no picture. A stale one
        // stays in place until the new bytes replace it, so a failed download still leaves the old
        // picture.
        if (isCorruptedThumbnail(*path))
            QFile::remove(*path);
        else if (!isStale(article, *path))
            co_return false;
    }
    try {
        if (!QDir().mkpath(QFileInfo(*path).absolutePath()))
            co_return false;
        HttpRequest request("GET", *source);
        request.headers = co_await requestHeaders(*source);
        QCoro::Task<HttpResponse> sending
            = sendWithin(*m_client, m_context.routing.clock, kDownloadTimeout, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        // The reply is checked before the write, so an error status, an empty body or a payload
        // not taken for an image leaves the existing file untouched.
        if (!response.isSuccess() || response.body.isEmpty() || !looksLikeImagePayload(response))
            co_return false;
        QString error;
        if (!writeFileAtomically(*path, response.body, &error)) {
            qWarning().noquote() << "Article thumbnail write failed:" << error;
            co_return false;
        }
        co_return true;
    } catch (const HttpError &error) {
        // Only a time-out is logged here; other HTTP failures give false silently.
        if (error.kind() == HttpError::Kind::Timeout)
            qInfo().noquote() << "Article thumbnail download timeout";
        co_return false;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> ArticleThumbnailCacheService::cacheThumbnailForArticle(ArticleModel article)
{
    if (contentText::trimmed(article.id).isEmpty())
        co_return false;
    QCoro::Task<bool> caching = cacheThumbnailIfNeeded(std::move(article));
    const bool written = co_await std::move(caching);
    co_return written;
}

QCoro::Task<int> ArticleThumbnailCacheService::cacheMissingThumbnails(QList<ArticleModel> articles, int limit)
{
    if (articles.isEmpty() || limit < 1)
        co_return 0;
    QList<ArticleModel> gathered;
    QStringList ids;
    for (const ArticleModel &article : articles) {
        // The limit is tested before duplicates are looked up. For A, B and a newer A, a limit of
        // 2 stops with the first A kept, while a limit of 3 lets the newer A take its place.
        if (ids.size() >= limit)
            break;
        const QString id = contentText::trimmed(article.id);
        if (id.isEmpty())
            continue;
        // A later record of an article replaces the earlier one in its place.
        if (const qsizetype at = ids.indexOf(id); at >= 0) {
            gathered[at] = article;
            continue;
        }
        // Both lists grow together, so a position found in ids is also the article's position in
        // gathered.
        ids << id;
        gathered << article;
    }
    int written = 0;
    for (const ArticleModel &article : gathered) {
        QCoro::Task<bool> caching = cacheThumbnailIfNeeded(article);
        if (co_await std::move(caching))
            ++written;
        // The pause follows every article, including the last and those that needed no download:
        // ten articles take at least 600 ms.
        co_await m_context.routing.clock.delay(kBatchPause);
    }
    co_return written;
}

QCoro::Task<bool> ArticleThumbnailCacheService::deleteThumbnailForArticle(QString articleId)
{
    const std::optional<QString> path = localThumbnailPath(articleId);
    if (!path || !QFileInfo::exists(*path))
        co_return false;
    // A file that exists but cannot be removed gives false, the same as a missing one.
    co_return QFile::remove(*path);
}
