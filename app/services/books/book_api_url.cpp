/*
 * A chain of prefix tests turns a stored address into a request address: the first absolute form
 * returns at once, and what is left is cut down to a bare path and put on the base.
 */
#include "app/services/books/book_api_url.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool isDevelopmentHost(QStringView host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"127.0.0.1" || host == u"10.0.2.2";
}

QString bookApiUrl(QStringView value, QStringView baseUrl)
{
    QString address = value.toString();
    if (address.startsWith(u"http://"_s) && !isDevelopmentHost(QUrl(address).host()))
        address.replace(0, 7, u"https://"_s);
    if (address.startsWith(u"https://"_s) || address.startsWith(u"http://"_s))
        return address;
    if (address.startsWith(u"file://"_s))
        address.remove(0, 7);
    if (!baseUrl.isEmpty() && address.startsWith(baseUrl))
        address.remove(0, baseUrl.size());
    qsizetype slashes = 0;
    while (slashes < address.size() && address[slashes] == u'/')
        ++slashes;
    // Leading slashes are dropped first, so "books/1" and "//books/1" both end as the base plus
    // "/books/1".
    return baseUrl.toString() + u'/' + address.mid(slashes);
}
