/*
 * Decides by path, credentials and scheme whether a read may go to another server, and builds the
 * copy that is sent there. Paths are lower-cased before they are compared with the lower-case
 * tables. The caller asks canSendToReadServer for each target and then sends what copyRequest
 * returns.
 */
#include "app/services/server_access/read_server_rule.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QStringView kSecuredOnlyPrefixes[]
    = {u"/api/app/updates", u"/api/downloads/updates", u"/api/downloads/models", u"/api/ai-assistant/secretary/models"};
const QStringView kCatalogLists[] = {u"/api/articles", u"/api/categories", u"/api/articlecategories",
    u"/api/coursecategory", u"/api/bookcategory", u"/api/slider"};
const QStringView kDownloadPrefixes[]
    = {u"/api/filedownload/book/", u"/api/mediafile/", u"/api/downloads/models/download/", u"/api/downloads/updates/",
        u"/api/ai-assistant/secretary/models/download/", u"/downloads/", u"/uploads/"};
const QByteArray kPlainHttpDroppedHeaders[] = {"authorization", "cookie", "x-device-id", "x-install-id"};

bool startsWithAny(const QString &text, const auto &prefixes)
{
    for (const QStringView prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

namespace readServerRule {

bool isRegionalCatalogPath(QStringView path)
{
    // After lower-casing and dropping one slash, "/api/Books/12AB/" matches, while
    // "/api/books/latest" does not, since an identifier holds only hex digits and hyphens.
    static const QRegularExpression catalogItem(u"^/api/(books|course)(/[0-9a-f-]+)?$"_s);
    QString lower = path.toString().toLower();
    if (lower.endsWith(u'/'))
        lower.chop(1);
    if (catalogItem.match(lower).hasMatch())
        return true;
    for (const QStringView list : kCatalogLists) {
        if (lower == list)
            return true;
    }
    return false;
}

bool isRegionalDownloadPath(QStringView path)
{
    const QString lower = path.toString().toLower();
    // The suffix tells "/api/books/42/download" from the catalogue item "/api/books/42".
    return (lower.startsWith(u"/api/books/") && lower.endsWith(u"/download"))
        || startsWithAny(lower, kDownloadPrefixes);
}

bool canSendToReadServer(const HttpRequest &request, const QUrl &target)
{
    // The path is the original request's; only the scheme is taken from the target.
    const QString path = request.url.path().toLower();
    const bool credentials = request.headers.contains("authorization") || request.headers.contains("cookie");
    const bool secure = target.scheme() == u"https";
    if (!secure && startsWithAny(path, kSecuredOnlyPrefixes))
        return false;
    // With a cookie, "/api/articles" may go to an HTTPS target, but a path outside both lists may
    // not, even over HTTPS.
    if (credentials && (!secure || !(isRegionalDownloadPath(path) || isRegionalCatalogPath(path))))
        return false;
    return secure || target.scheme() == u"http";
}

HttpRequest copyRequest(const HttpRequest &request, const QUrl &target)
{
    // The original keeps its headers, so a later copy for an HTTPS server still carries them.
    HttpRequest copy = request;
    copy.url = target;
    if (target.scheme() == u"http") {
        for (const QByteArray &name : kPlainHttpDroppedHeaders)
            copy.headers.remove(name);
    }
    return copy;
}

} // namespace readServerRule
