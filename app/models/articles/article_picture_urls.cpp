/*
 * Turns stored picture paths into ordered lists of addresses to try. buildResolvedCandidates
 * answers asset, data, blob and "//" values at once with a single address; other paths and full
 * addresses are expanded through a CandidateList. resolveAgainstBase makes a path absolute on the
 * current primary base and returns an empty string on failure, which the list then drops.
 * resolveUrlCandidates joins the results for several paths, and bundledImageCandidates feeds it
 * asset names built from an article identifier.
 */
#include "app/models/articles/article_picture_urls.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/models/articles/article_media_paths.h"
#include "app/utils/books/book_id.h"
#include "app/utils/network/upload_path_variants.h"
#include "app/utils/network/url_origin.h"
#include "app/utils/text/content_text.h"

using namespace Qt::StringLiterals;

namespace {

// Each address once, in order of first addition.
class CandidateList {
public:
    void add(const QString &url)
    {
        // Empty text is how resolveAgainstBase reports failure, so callers can add its result
        // without checking it.
        if (!url.isEmpty() && !m_urls.contains(url))
            m_urls << url;
    }
    void addAll(const QStringList &urls)
    {
        for (const QString &url : urls)
            add(url);
    }
    // Moves the list out, so it is the last call on a collector.
    QStringList take() { return std::move(m_urls); }

private:
    QStringList m_urls;
};

} // namespace

namespace ArticlePictureUrls {

QString resolveAgainstBase(const QString &path)
{
    const std::optional<QString> normalized = ArticleMediaPaths::normalizeMediaPath(path);
    if (!normalized)
        return {};
    return sanitizeNetworkUrl(*normalized, ApiSettings::current().primaryBaseUrl, RelativeUrl::PrependBase)
        .value_or(QString());
}

std::optional<QString> extractPotentialMediaId(const QString &path)
{
    return uploadPaths::mediaIdentifier(path);
}

QStringList buildResolvedCandidates(const QString &path)
{
    const std::optional<QString> normalized = ArticleMediaPaths::normalizeMediaPath(path);
    if (!normalized)
        return {};
    const QString &value = *normalized;
    if (value.startsWith(u"assets/"))
        return {value};
    if (value.startsWith(u"/assets/"))
        return {value.mid(1)};
    if (value.startsWith(u"data:", Qt::CaseInsensitive) || value.startsWith(u"blob:", Qt::CaseInsensitive))
        return {value};
    if (value.startsWith(u"//"))
        return {u"https:"_s + value};

    CandidateList candidates;
    const auto addUploadVariants = [&candidates](const QString &uploadPath) {
        for (const QString &variant : uploadPaths::variants(uploadPath))
            candidates.add(resolveAgainstBase(variant));
    };
    // Without a scheme the value is a path, so only its upload variants placed on the base are
    // offered, not the value itself.
    if (!value.startsWith(u"https://", Qt::CaseInsensitive) && !value.startsWith(u"http://", Qt::CaseInsensitive)) {
        addUploadVariants(value);
        return candidates.take();
    }
    candidates.add(value);
    candidates.add(resolveAgainstBase(value));
    const std::optional<QUrl> url = urlOrigin::parse(value);
    const std::optional<QUrl> base = urlOrigin::parse(ApiSettings::current().primaryBaseUrl);
    // The same path is tried on the primary base only when host or port differs; a difference in
    // scheme alone adds nothing here.
    if (url && base && !url->host().isEmpty() && !base->host().isEmpty()
        && (url->host().compare(base->host(), Qt::CaseInsensitive) != 0 || url->port() != base->port())) {
        // Copying the address first keeps its path and query; just scheme, host and port are
        // replaced.
        QUrl rebased = *url;
        rebased.setScheme(base->scheme());
        rebased.setHost(base->host());
        rebased.setPort(base->port());
        candidates.add(resolveAgainstBase(urlOrigin::toText(rebased)));
    }
    if (url) {
        // The encoded path keeps its percent escapes and leaves the query out. Lower case serves
        // the prefix test alone; the variants are built from the path in its own letter case.
        const QString urlPath = url->path(QUrl::FullyEncoded);
        if (urlPath.toLower().startsWith(u"/uploads/"))
            addUploadVariants(urlPath);
    }
    return candidates.take();
}

// Candidates of an earlier path come before those of a later one, and an address shared by two
// paths stays at its first place. Paths that do not normalize are skipped.
QStringList resolveUrlCandidates(std::initializer_list<std::optional<QString>> paths)
{
    CandidateList candidates;
    for (const std::optional<QString> &path : paths) {
        const std::optional<QString> normalized = ArticleMediaPaths::normalizeMediaPath(path);
        if (normalized)
            candidates.addAll(buildResolvedCandidates(*normalized));
    }
    return candidates.take();
}

QStringList bundledImageCandidates(const QString &articleId)
{
    const QString identifier = contentText::trimmed(articleId);
    // The identifier comes from the server and becomes part of an asset path: only a plain name may (the rule of
    // book identifiers).
    if (!isValidBookId(identifier))
        return {};
    // Identifier "abc" gives the stem "assets/offline/images/articles/abc", tried as .jpg, .jpeg,
    // .png and .webp in that order. Nothing here checks that such a file exists.
    const QString stem = u"assets/offline/images/articles/"_s + identifier;
    return resolveUrlCandidates({stem + u".jpg"_s, stem + u".jpeg"_s, stem + u".png"_s, stem + u".webp"_s});
}

} // namespace ArticlePictureUrls
