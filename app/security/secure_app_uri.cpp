/*
 * Moves an address to the primary server and returns it only as HTTPS to the application's own
 * origin, or resolved against an HTTPS base when it is a bare /api/ path.
 */
#include "app/security/secure_app_uri.h"

#include "app/config/api_config.h"
#include "app/utils/books/book_document_security_exception.h"
#include "app/utils/books/book_texts.h"

QUrl secureAppUri(const QUrl &uri, const ApiConfig &config, const QUrl &baseLocation)
{
    const QUrl primary = config.primaryServerUri(uri);
    if (primary.scheme().isEmpty() && primary.authority().isEmpty() && primary.path().startsWith(u"/api/")
        && baseLocation.scheme() == u"https" && !baseLocation.host().isEmpty())
        return baseLocation.resolved(primary);
    // Tests the moved address, since that is the one to be requested.
    if (primary.scheme() == u"https" && config.isAppOrigin(primary))
        return primary;
    throw BookDocumentSecurityException(BookTexts::secureConnectionRequired);
}
