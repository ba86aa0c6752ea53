/*
 * Runs a table of addresses through the check that decides where book content may be fetched from.
 * An accepted address is compared in its final form, and a refused one must end in the security
 * exception with its fixed message.
 */
#include "app/config/api_config.h"
#include "app/security/secure_app_uri.h"
#include "app/utils/books/book_document_security_exception.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(SecureAppUri, OnlyTheApplicationsOwnServersOverHttpsPass)
{
    const ApiConfig config {ApiSettings {}};
    // Regional addresses are rewritten to the primary server over HTTPS, with path and query such
    // as "?x=1" kept. A relative path needs an HTTPS base location and must lie under the API
    // path. The host, port and scheme are each varied alone to show that one mismatch is enough
    // for refusal.
    const struct {
        const char *name;
        QString uri;
        QString baseLocation;
        QString answer; // empty: refused
    } rows[] = {
        {"primaryHttps", u"https://api.zelmora.kz/api/Books/b1/content"_s, {},
            u"https://api.zelmora.kz/api/Books/b1/content"_s},
        {"regionalHttpMovedToPrimary", u"http://203.0.113.10/api/Books/b1/content?x=1"_s, {},
            u"https://api.zelmora.kz/api/Books/b1/content?x=1"_s},
        {"regionalHttpsMovedToPrimary", u"https://203.0.113.10/api/Books/b1/content"_s, {},
            u"https://api.zelmora.kz/api/Books/b1/content"_s},
        {"relativeOnTheDesktop", u"/api/Books/b1/content"_s, {}, {}},
        {"relativeServedFromHttps", u"/api/Books/b1/content"_s, u"https://web.zelmora.kz/app/"_s,
            u"https://web.zelmora.kz/api/Books/b1/content"_s},
        {"relativeOutsideApi", u"/uploads/b1.json"_s, u"https://web.zelmora.kz/app/"_s, {}},
        {"otherHost", u"https://evil.example/api/Books/b1/content"_s, {}, {}},
        {"otherPort", u"https://api.zelmora.kz:8443/api/Books/b1/content"_s, {}, {}},
        {"otherScheme", u"ftp://api.zelmora.kz/api/Books/b1/content"_s, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const QUrl answer = secureAppUri(QUrl(row.uri), config, QUrl(row.baseLocation));
            EXPECT_EQ(answer.toString(), row.answer);
        } catch (const BookDocumentSecurityException &error) {
            // A throw in a row that expects an address fails here, because its answer is not
            // empty.
            EXPECT_EQ(row.answer, QString());
            EXPECT_EQ(error.message(), u"Кітап сервисі үшін қауіпсіз HTTPS байланысы қажет."_s);
            EXPECT_STREQ(error.what(), "Кітап сервисі үшін қауіпсіз HTTPS байланысы қажет.");
        }
    }
}
