/*
 * Parses, compares and recombines URLs for callers that care about where an address points. The
 * comparisons build on one another: the origin check adds the scheme to the host and port check,
 * which fills in default ports first.
 */
#include "app/utils/network/url_origin.h"

#include <array>

using namespace Qt::StringLiterals;

namespace urlOrigin {

std::optional<QUrl> parse(QStringView text)
{
    QUrl url(text.toString(), QUrl::TolerantMode);
    // An empty text is invalid too, but a relative path is valid and comes back without a host.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

int effectivePort(const QUrl &url)
{
    if (url.port() >= 0)
        return url.port();
    if (url.scheme() == u"https")
        return 443;
    if (url.scheme() == u"http")
        return 80;
    return -1;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && sameHostAndPort(a, b);
}

bool sameHostAndPort(const QUrl &a, const QUrl &b)
{
    // An https URL without a port thus equals one with ":443".
    return a.host() == b.host() && effectivePort(a) == effectivePort(b);
}

std::optional<std::array<int, 4>> ipv4Parts(QStringView host)
{
    std::array<int, 4> parts {};
    int count = 0;
    for (const QStringView part : host.tokenize(u'.')) {
        // Checked before the write below, so a fifth part cannot overrun the array; three digits
        // keep the value at 999 or less.
        if (count == 4 || part.isEmpty() || part.size() > 3)
            return std::nullopt;
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return std::nullopt;
        parts[count++] = value;
    }
    if (count != 4)
        return std::nullopt;
    return parts;
}

bool isIpLiteral(QStringView host)
{
    const QStringView trimmed = host.trimmed();
    // A colon alone decides, so the host must come without its port.
    return !trimmed.isEmpty() && (trimmed.contains(u':') || ipv4Parts(trimmed).has_value());
}

bool isLoopbackHost(QStringView host)
{
    const QString lower = host.trimmed().toString().toLower();
    return lower == u"localhost" || lower == u"127.0.0.1" || lower == u"10.0.2.2";
}

QUrl withPathOf(const QUrl &base, const QUrl &source)
{
    QUrl result = base;
    // Passed on encoded and parsed as such: the setter's default mode would turn "%2F" into
    // "%252F".
    result.setPath(source.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    // Without a query in the source, one in the base stays; the fragment works likewise.
    if (source.hasQuery())
        result.setQuery(source.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (source.hasFragment())
        result.setFragment(source.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    return result;
}

QString toText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace urlOrigin
