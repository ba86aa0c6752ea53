/*
 * Masks server details in text and decides whether an error may be shown at all.
 * sanitizeDiagnosticText does the masking; sanitizeUserVisibleError strips exception prefixes,
 * calls it and gives the fallback if a mask appears. sanitizePotentialUserVisibleText sends on
 * only text that contains an error word.
 */
#include "app/utils/errors/diagnostic_sanitizer.h"

#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace {

struct Expressions {
    EcmaRegex urlOnIpv4 {u"(https?://)(?:\\d{1,3}\\.){3}\\d{1,3}(?::\\d{1,5})?", u"gi"};
    EcmaRegex bareIpv4 {u"(?<![\\d.])(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)(?:\\.(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}"
                        u"(?::\\d{1,5})?(?![\\d.])",
        u"g"};
    // Needs at least one segment after the root: /var/log matches, /var alone does not.
    EcmaRegex serverPath {u"(?<![A-Za-z0-9])/(?:home|app|var|opt|srv|tmp|usr/local)(?:/[^\\s\"<>:,;]+)+", u"gi"};
    // Takes the server pair and the database or login pairs that follow it: in
    // Server=a;Database=b;Timeout=5 the match ends before ;Timeout.
    EcmaRegex connectionString {u"(?:Server|Data Source|Address|Addr|Network Address)\\s*=\\s*[^;\\r\\n]+"
                                u"(?:;[^;\\r\\n]*(?:Database|Initial Catalog|User Id|Uid|Password|Pwd)\\s*=\\s*"
                                u"[^;\\r\\n]+)*",
        u"gi"};
    EcmaRegex exceptionPrefix {u"^Exception:\\s*"};
    EcmaRegex httpExceptionPrefix {u"^HttpException:\\s*"};
};

const Expressions &expressions()
{
    static const Expressions compiled;
    return compiled;
}

QString replaceWith(const EcmaRegex &regex, const QString &text, const QString &replacement)
{
    // The replacement is literal text, never a template.
    return regex.replace(text, [&](const EcmaRegex::Match &) { return replacement; });
}

// The needles must be lowercase, because the text they are compared with already is.
bool containsAny(const QString &lowered, std::initializer_list<QStringView> needles)
{
    for (const QStringView needle : needles) {
        if (lowered.contains(needle))
            return true;
    }
    return false;
}

} // namespace

DiagnosticSanitizer::DiagnosticSanitizer(QString primaryBaseUrl)
    : m_primaryBaseUrl(std::move(primaryBaseUrl))
{
}

QString DiagnosticSanitizer::sanitizeDiagnosticText(const QString &text) const
{
    if (text.isNull())
        return u""_s;
    if (text.trimmed().isEmpty())
        return text;
    const Expressions &e = expressions();
    QString masked = text;
    // Each expression needs its character ('.', '/', '='): texts without it skip the expression.
    if (masked.contains(u'.')) {
        // URLs go first: the bare address rule would replace the host and leave nothing for this
        // one to match. Scheme, host and port are replaced; a path after them stays.
        masked = replaceWith(e.urlOnIpv4, masked, m_primaryBaseUrl);
        masked = replaceWith(e.bareIpv4, masked, u"[server]"_s);
    }
    if (masked.contains(u'/'))
        masked = replaceWith(e.serverPath, masked, u"[server path]"_s);
    if (masked.contains(u'='))
        masked = replaceWith(e.connectionString, masked, u"[server connection]"_s);
    return masked;
}

QString DiagnosticSanitizer::sanitizeUserVisibleError(const QString &text, const QString &fallback) const
{
    const Expressions &e = expressions();
    QString rest = text;
    // This order turns "Exception: HttpException: x" into "x".
    if (rest.startsWith(u"Exception:"))
        rest = e.exceptionPrefix.replace(rest, u"");
    if (rest.startsWith(u"HttpException:"))
        rest = e.httpExceptionPrefix.replace(rest, u"");
    rest = rest.trimmed();
    if (rest.isEmpty())
        return fallback;
    const QString masked = sanitizeDiagnosticText(rest).trimmed();
    // A URL replaced by the base URL leaves no mask, so such a message can still be shown.
    if (masked.contains(u"[server]") || masked.contains(u"[server path]") || masked.contains(u"[server connection]"))
        return fallback;
    // Catches what the expressions let through, such as "server=" with no value after it.
    if (containsAny(rest.toLower(),
            {u"stack trace", u"socketexception", u"connection string", u"server=", u"/home/", u"/app/"}))
        return fallback;
    // Counted in UTF-16 units after masking: 320 still passes, 321 does not.
    if (masked.size() > 320)
        return fallback;
    return masked;
}

QString DiagnosticSanitizer::sanitizePotentialUserVisibleText(const QString &text) const
{
    if (!containsAny(text.toLower(),
            {u"қате", u"error", u"exception", u"failed", u"сәтсіз", u"мүмкін болмады", u"stack trace", u"server=",
                u"сервер қатесі"}))
        return text;
    return sanitizeUserVisibleError(text);
}
