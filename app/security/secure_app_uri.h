#pragma once

#include <QUrl>

class ApiConfig;

// The address to use for a book request: only HTTPS to the application's own servers, moved onto the primary
// base. `baseLocation` is where the application itself is served from (a relative "/api/" path resolves
// against it when it is an HTTPS URL with a host; the desktop has none). Throws BookDocumentSecurityException
// with BookTexts::secureConnectionRequired otherwise.
QUrl secureAppUri(const QUrl &uri, const ApiConfig &config, const QUrl &baseLocation = {});
