// libFuzzer target for the texts the back end writes that are cleaned before use: URLs through the URL sanitiser
// (with no base, with the primary base and with a loopback base, kept relative or prefixed), error texts through the
// diagnostic sanitiser, and country names. Nothing throws; a cleaned http(s) URL with a host is HTTPS on no IP
// literal; a shown error is the fallback or a short text without a masked server detail; a country is two letters.
#include "app/config/api_settings.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/network/country_code.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/network/url_origin.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A relative address joined to the caller's base keeps that base, whatever its scheme and host.
void checkUrl(const std::optional<QString> &cleaned, QStringView base)
{
    if (!cleaned || (!base.isEmpty() && cleaned->startsWith(base.chopped(base.endsWith(u'/') ? 1 : 0))))
        return;
    const std::optional<QUrl> url = urlOrigin::parse(*cleaned);
    if (!url || (url->scheme() != u"http" && url->scheme() != u"https") || url->host().isEmpty())
        return;
    fuzz::check(url->scheme() == u"https", "a cleaned URL is HTTPS", *cleaned);
    fuzz::check(!urlOrigin::isIpLiteral(url->host()), "a cleaned URL is on no IP literal", *cleaned);
}

void checkUrls(const NetworkUrlSanitizer &sanitizer, const QString &value)
{
    for (const QStringView base : {QStringView(), QStringView(u"https://api.zelmora.kz/"),
             QStringView(u"http://localhost:8080"), QStringView(u"https://10.0.0.1")}) {
        checkUrl(sanitizer.sanitize(value, base, RelativeUrl::KeepAsIs), base);
        checkUrl(sanitizer.sanitize(value, base, RelativeUrl::PrependBase), base);
    }
    sanitizer.migrateLegacyAppUrl(value);
}

void checkShownError(const DiagnosticSanitizer &sanitizer, const QString &value)
{
    const QString shown = sanitizer.sanitizeUserVisibleError(value);
    if (shown == DiagnosticTexts::errorFallback)
        return;
    fuzz::check(shown.size() <= 320, "a shown error is at most 320 characters", shown);
    for (const QStringView masked : {u"[server]", u"[server path]", u"[server connection]"})
        fuzz::check(!shown.contains(masked), "a shown error names no masked server detail", shown);
    const QString lower = value.toLower();
    for (const QStringView word : {u"stack trace", u"socketexception", u"connection string", u"server="})
        fuzz::check(!lower.contains(word), "an error naming server words is not shown", shown);
    const QString potential = sanitizer.sanitizePotentialUserVisibleText(value);
    fuzz::check(potential == value || potential == shown, "a potential error is the text or the shown error");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const NetworkUrlSanitizer urls {ApiSettings {}.primaryBaseUrl, ApiSettings {}.legacyDomain};
    static const DiagnosticSanitizer diagnostics {QStringLiteral("https://api.zelmora.kz")};
    const QString value = fuzz::text(data, size);
    checkUrls(urls, value);
    diagnostics.sanitizeDiagnosticText(value);
    checkShownError(diagnostics, value);
    if (const std::optional<QString> code = countryCode::normalize(value)) {
        fuzz::check(code->size() == 2 && code->at(0) >= u'A' && code->at(0) <= u'Z' && code->at(1) >= u'A'
                && code->at(1) <= u'Z',
            "a country is two letters A-Z", *code);
    }
    return 0;
}
