/*
 * Checks that the URL and diagnostic sanitizers read the ApiSettings installed at the moment of
 * the call. The first test swaps in other settings and puts the previous ones back; the second
 * relies on those being in place.
 */
#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(InstalledSanitizers, UrlFunctionsUseTheInstalledSettings)
{
    const ApiSettings previous = ApiSettings::current();
    ApiSettings other;
    other.primaryBaseUrl = u"https://api.other.test"_s;
    other.legacyDomain = u"old.test"_s;
    ApiSettings::install(other);
    EXPECT_EQ(sanitizeNetworkUrl(u"http://1.2.3.4/x"_s), u"https://api.other.test/x"_s);
    EXPECT_EQ(migrateLegacyAppUrl(u"http://old.test/y"), u"https://api.other.test/y"_s);
    // EXPECT_EQ doesn't end the test on a mismatch, so this restore still runs.
    ApiSettings::install(previous);
    EXPECT_EQ(sanitizeNetworkUrl(u"http://1.2.3.4/x"_s), u"https://api.zelmora.kz/x"_s);
}

TEST(InstalledSanitizers, DiagnosticFunctionsUseTheInstalledPrimaryBase)
{
    EXPECT_EQ(sanitizeDiagnosticText(u"http://1.2.3.4:1/x"_s), u"https://api.zelmora.kz/x"_s);
    EXPECT_EQ(sanitizeUserVisibleError(u"Exception: 1.2.3.4"_s), DiagnosticTexts::errorFallback);
    EXPECT_EQ(sanitizePotentialUserVisibleText(u"error 1.2.3.4"_s), DiagnosticTexts::errorFallback);
}
