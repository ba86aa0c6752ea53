/*
 * Turns an article and a list of addresses into an ordered picture list without duplicates, and
 * has a local copy fetched in the background. setArticle stores the new input, then looks up the
 * local path, rebuilds the list and starts a download if needed. A finished download goes through
 * the same path lookup, which rebuilds the list and emits sourcesChanged when the file situation
 * has changed. The stored article must be replaced before these steps, because they read it rather
 * than take it as an argument.
 */
#include "app/controllers/articles/article_thumbnail_state.h"

#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/utils/text/content_text.h"

#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kFilePrefix = u"file://"_s;

} // namespace

ArticleThumbnailState::ArticleThumbnailState(ArticleThumbnailCacheService &cache, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
{
}

ArticleThumbnailState::~ArticleThumbnailState() = default;

void ArticleThumbnailState::setArticle(ArticleModel article, QStringList urls)
{
    // On the first call there is nothing to compare with, so the list is built and announced
    // unconditionally. If the path lookup finds a copy it emits too, so listeners may hear the
    // signal twice.
    if (!m_configured) {
        m_configured = true;
        m_article = std::move(article);
        m_urls = std::move(urls);
        rebuildSources();
        resolveLocalPath();
        primeLocalCache();
        emit sourcesChanged();
        return;
    }
    // Identifiers are compared trimmed: "12" and " 12 " are the same article and keep the known
    // local path.
    const bool sameId = contentText::trimmed(article.id) == contentText::trimmed(m_article.id);
    const bool changed = !sameId || article.thumbnailUrl != m_article.thumbnailUrl
        || article.coverImageUrl != m_article.coverImageUrl || article.contentJson != m_article.contentJson
        || urls != m_urls;
    m_article = std::move(article);
    m_urls = std::move(urls);
    // The previous article's copy must never show for the new one, even for a moment.
    if (!sameId)
        m_localPath.reset();
    if (changed)
        primeLocalCache();
    resolveLocalPath();
    if (changed) {
        rebuildSources();
        emit sourcesChanged();
    }
}

bool ArticleThumbnailState::looksLikeAbsoluteLocalPath(const QString &path)
{
    if (path.startsWith(u'/'))
        return true;
    // The size test comes first and keeps the three index reads in range. "C:\a.png" and
    // "C:/a.png" pass, "C:" does not.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == u':'
        && (path.at(2) == u'\\' || path.at(2) == u'/');
}

void ArticleThumbnailState::addSource(const QString &entry)
{
    const QString trimmed = contentText::trimmed(entry);
    if (trimmed.isEmpty())
        return;
    QString source = trimmed;
    // A path with no file behind it stays as given, since "/img/a.png" may just as well be an
    // address relative to a server.
    if (!trimmed.startsWith(kFilePrefix) && looksLikeAbsoluteLocalPath(trimmed) && QFileInfo::exists(trimmed))
        source = kFilePrefix + trimmed;
    if (!m_sources.contains(source))
        m_sources << source;
}

void ArticleThumbnailState::rebuildSources()
{
    m_sources.clear();
    if (m_localPath && !m_localPath->isEmpty() && QFileInfo::exists(*m_localPath))
        m_sources << kFilePrefix + *m_localPath;
    for (const QString &url : std::as_const(m_urls)) {
        if (url.startsWith(u"assets/"))
            addSource(url);
    }
    for (const QString &candidate : m_article.bundledImageCandidates())
        addSource(candidate);
    // Passes the shipped addresses a second time; addSource skips those already listed.
    for (const QString &url : std::as_const(m_urls))
        addSource(url);
}

void ArticleThumbnailState::resolveLocalPath()
{
    const std::optional<QString> resolved = m_cache.localThumbnailPath(m_article.id);
    const bool showsFile = std::any_of(
        m_sources.cbegin(), m_sources.cend(), [](const QString &source) { return source.startsWith(kFilePrefix); });
    const bool fileExists = resolved && !resolved->isEmpty() && QFileInfo::exists(*resolved);
    // Comparing the path alone would miss a file that has appeared or vanished at the same place,
    // so the list's file entries are checked against the disk too.
    if (showsFile == fileExists && resolved == m_localPath)
        return;
    m_localPath = resolved;
    rebuildSources();
    emit sourcesChanged();
}

void ArticleThumbnailState::primeLocalCache()
{
    const QString key = QStringList {contentText::trimmed(m_article.id), m_article.thumbnailUrl.value_or(QString()),
        m_article.coverImageUrl.value_or(QString()), m_article.updatedAt.value_or(QString())}
                            .join(u'|');
    if (key == m_lastPrimeKey)
        return;
    // Set before the download starts, so a failed one is not repeated while the key stays the
    // same.
    m_lastPrimeKey = key;
    // Finished downloads are dropped before a new one is kept.
    m_downloads.remove_if([](const QCoro::Task<> &task) { return task.isReady(); });
    m_downloads.push_back(cacheThumbnailLocallyAndRefresh(m_article));
}

QCoro::Task<> ArticleThumbnailState::cacheThumbnailLocallyAndRefresh(ArticleModel article)
{
    QPointer self = this;
    QCoro::Task<bool> caching = m_cache.cacheThumbnailForArticle(article);
    const bool written = co_await std::move(caching);
    // The wait may outlast this object, so self is tested before any member is read.
    if (!written || !self || contentText::trimmed(m_article.id) != contentText::trimmed(article.id))
        co_return; // nothing new, gone, or showing another article now
    resolveLocalPath();
}
