#pragma once

#include "app/utils/errors/diagnostic_texts.h"

#include <QString>

// Keeps server addresses, server file paths and database connection strings out of what users see and out of
// error reports. The expressions are compiled once; the check for texts that may be errors is a few substring
// tests, since every text the interface shows passes through it.
class DiagnosticSanitizer {
public:
    // `primaryBaseUrl` replaces URLs on bare IPv4 addresses.
    explicit DiagnosticSanitizer(QString primaryBaseUrl);

    // The text with addresses, server paths and connection strings masked; a null text gives the empty text
    // and a blank one is returned unchanged.
    QString sanitizeDiagnosticText(const QString &text) const;
    // A text fit to show for an error, or the fallback when it would reveal a server detail.
    QString sanitizeUserVisibleError(
        const QString &text, const QString &fallback = DiagnosticTexts::errorFallback) const;
    // The text unchanged, or sanitizeUserVisibleError of it when it looks like an error.
    QString sanitizePotentialUserVisibleText(const QString &text) const;

private:
    QString m_primaryBaseUrl;
};
