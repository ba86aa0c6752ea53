#pragma once

#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/network/network_url_sanitizer.h"

#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

// The URL and diagnostic sanitisers over the installed API settings (the primary base and the legacy domain).

// The URL sanitiser for the installed settings, rebuilt only when they change, so that a call parses no base.
const NetworkUrlSanitizer &installedUrlSanitizer();
std::optional<QString> sanitizeNetworkUrl(
    const QString &value, QStringView baseUrl = {}, RelativeUrl relative = RelativeUrl::KeepAsIs);
QString migrateLegacyAppUrl(QStringView text);
QUrl migrateLegacyAppUri(const QUrl &uri);

QString sanitizeDiagnosticText(const QString &text);
QString sanitizeUserVisibleError(const QString &text, const QString &fallback = DiagnosticTexts::errorFallback);
QString sanitizePotentialUserVisibleText(const QString &text);
