/*
 * Runs the URL and diagnostic sanitisers with the settings in force at the moment of the call. URL
 * calls share one cached sanitiser per thread, while each diagnostic call builds its own from the
 * primary base.
 */
#include "app/config/installed_sanitizers.h"

#include "app/config/api_settings.h"

const NetworkUrlSanitizer &installedUrlSanitizer()
{
    // Each thread has its own cache, so no lock is needed; the returned reference belongs to the
    // calling thread and must not be handed to another.
    thread_local struct {
        QString primaryBaseUrl;
        QString legacyDomain;
        std::optional<NetworkUrlSanitizer> sanitizer;
    } cache;
    const ApiSettings &settings = ApiSettings::current();
    // Both strings are compared by value, so installing settings with the same two values keeps
    // the sanitiser.
    if (!cache.sanitizer || cache.primaryBaseUrl != settings.primaryBaseUrl
        || cache.legacyDomain != settings.legacyDomain) {
        cache.primaryBaseUrl = settings.primaryBaseUrl;
        cache.legacyDomain = settings.legacyDomain;
        cache.sanitizer.emplace(settings.primaryBaseUrl, settings.legacyDomain);
    }
    return *cache.sanitizer;
}

std::optional<QString> sanitizeNetworkUrl(const QString &value, QStringView baseUrl, RelativeUrl relative)
{
    return installedUrlSanitizer().sanitize(value, baseUrl, relative);
}

QString migrateLegacyAppUrl(QStringView text)
{
    return installedUrlSanitizer().migrateLegacyAppUrl(text);
}

QUrl migrateLegacyAppUri(const QUrl &uri)
{
    return installedUrlSanitizer().migrateLegacyAppUri(uri);
}

QString sanitizeDiagnosticText(const QString &text)
{
    return DiagnosticSanitizer(ApiSettings::current().primaryBaseUrl).sanitizeDiagnosticText(text);
}

QString sanitizeUserVisibleError(const QString &text, const QString &fallback)
{
    return DiagnosticSanitizer(ApiSettings::current().primaryBaseUrl).sanitizeUserVisibleError(text, fallback);
}

QString sanitizePotentialUserVisibleText(const QString &text)
{
    return DiagnosticSanitizer(ApiSettings::current().primaryBaseUrl).sanitizePotentialUserVisibleText(text);
}
