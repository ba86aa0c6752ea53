/*
 * Passes an address on only when it is valid, names a host and uses https in any letter case.
 */
#include "app/platform/files/desktop_url_opener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl &address)
{
    if (!address.isValid() || address.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0
        || address.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(address);
}
