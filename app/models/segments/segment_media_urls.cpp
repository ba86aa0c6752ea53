/*
 * Cleans a raw media address and turns it into URLs that can be fetched. Every value passes
 * normalizePath() first, and a refusal there ends in an empty result. resolve() then puts a
 * relative path on the site origin, while candidates() chooses by the form of the address and
 * feeds a CandidateList, which sends each entry through resolve() again. The order of insertion is
 * the order in which the views try the URLs.
 */
#include "app/models/segments/segment_media_urls.h"

#include "app/config/installed_sanitizers.h"
#include "app/models/segments/segment_media_path.h"
#include "app/utils/network/upload_path_variants.h"
#include "app/utils/network/url_origin.h"

using namespace Qt::StringLiterals;

namespace {

class CandidateList {
public:
    explicit CandidateList(QStringView siteOrigin)
        : m_siteOrigin(siteOrigin)
    {
    }

    void addResolved(const QString &raw)
    {
        const QString url = segmentMediaUrls::resolve(raw, m_siteOrigin);
        // Different variants can resolve to the same URL; the first keeps its place and later ones
        // are dropped.
        if (!url.isEmpty() && !m_urls.contains(url))
            m_urls << url;
    }

    void addUploadVariants(QStringView path)
    {
        for (const QString &variant : uploadPaths::variants(path))
            addResolved(variant);
    }

    // Empties the list, so it is called last.
    QStringList take() { return std::move(m_urls); }

private:
    // A view, so the origin's text must outlive the list.
    QStringView m_siteOrigin;
    QStringList m_urls;
};

// The URL on the site origin's scheme and host (and its port when it names one), when the two differ in host or
// port; none when either has no authority.
std::optional<QString> rebasedOnSite(const QString &value, QStringView siteOrigin)
{
    const std::optional<QUrl> url = urlOrigin::parse(value);
    const std::optional<QUrl> site = urlOrigin::parse(siteOrigin);
    if (!url || !site || url->host().isEmpty() || site->host().isEmpty())
        return std::nullopt;
    if (url->host().compare(site->host(), Qt::CaseInsensitive) == 0 && url->port() == site->port())
        return std::nullopt;
    QUrl rebased = *url;
    rebased.setScheme(site->scheme());
    rebased.setHost(site->host());
    if (site->port() >= 0)
        rebased.setPort(site->port());
    return urlOrigin::toText(rebased);
}

} // namespace

namespace segmentMediaUrls {

std::optional<QString> normalizePath(const QString &raw)
{
    const std::optional<QString> cleaned = SegmentMediaPath::normalize(raw);
    if (!cleaned)
        return std::nullopt;
    std::optional<QString> sanitized = sanitizeNetworkUrl(*cleaned);
    if (!sanitized || sanitized->isEmpty())
        return std::nullopt;
    return sanitized;
}

QString resolve(const QString &raw, QStringView siteOrigin)
{
    const std::optional<QString> path = normalizePath(raw);
    if (!path)
        return {};
    return sanitizeNetworkUrl(*path, siteOrigin, RelativeUrl::PrependBase).value_or(QString());
}

QStringList candidates(const QString &raw, QStringView siteOrigin)
{
    std::optional<QString> value = normalizePath(raw);
    if (!value)
        return {};
    // Inline values are returned as they are, without the origin. The size limit concerns "data:"
    // only, because a "blob:" value merely refers to its bytes.
    if (value->startsWith(u"data:") || value->startsWith(u"blob:")) {
        if (value->startsWith(u"data:") && inlineDataBytes(*value) > kMaxInlinePictureBytes)
            return {};
        return {*value};
    }
    // Given a scheme, "//host/a.png" takes the absolute branch below instead of being treated as
    // an upload name.
    if (value->startsWith(u"//"))
        value = u"https:"_s + *value;

    CandidateList list(siteOrigin);
    if (value->startsWith(u"https://") || value->startsWith(u"http://")) {
        list.addResolved(*value);
        if (const std::optional<QString> rebased = rebasedOnSite(*value, siteOrigin))
            list.addResolved(*rebased);
        const std::optional<QUrl> url = urlOrigin::parse(*value);
        // Only the path is handed on, so the variants lose the host and the query.
        if (url && url->path().toLower().startsWith(u"/uploads/"))
            list.addUploadVariants(url->path());
    } else {
        list.addUploadVariants(*value);
    }
    return list.take();
}

qsizetype inlineDataBytes(QStringView dataUrl)
{
    const qsizetype comma = dataUrl.indexOf(u',');
    if (comma < 0)
        return 0;
    const qsizetype payload = dataUrl.size() - comma - 1;
    const bool base64 = dataUrl.left(comma).endsWith(u";base64", Qt::CaseInsensitive);
    // Four base64 characters hold three bytes: 4000 characters give 3000. Padding is not
    // subtracted, and an incomplete last group is not counted.
    return base64 ? payload / 4 * 3 : payload;
}

} // namespace segmentMediaUrls
