/*
 * Checks the process-wide HTTP defaults and the exact bytes of an encoded multipart body.
 */
#include "app/platform/http/http_client_options.h"
#include "app/platform/http/http_overrides.h"
#include "app/platform/http/multipart_body.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(HttpOverrides, GiveClientsMadeAfterwardsThirtySecondConnectionAndIdleTimeouts)
{
    // Must run before processDefaults() is read, since the values count for clients made
    // afterwards.
    configureHttpOverrides();
    const HttpClientOptions options = HttpClientOptions::processDefaults();
    EXPECT_EQ(options.connectTimeout, 30s);
    EXPECT_EQ(options.idleTimeout, 30s);
    EXPECT_TRUE(options.extraCaCertificatesPem.isEmpty());
    EXPECT_FALSE(options.resolver);
}

TEST(MultipartBody, EncodesPartsInOrderAndEscapesQuotedNames)
{
    // A fixed boundary makes the encoded bytes predictable enough to compare whole.
    MultipartBody body("b0");
    body.addField(u"title"_qs, "Абай");
    // A file name from outside must not end its header line or add a header.
    body.addFile(u"file"_qs, u"a\"b\r\nX-Evil: 1.txt"_qs, "data", "text/plain");

    EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=b0");
    // In the file name the quote becomes %22, the carriage return %0D and the line feed %0A, so
    // the name stays inside its quotes on one line. The field value passes through unchanged as
    // UTF-8, and the closing boundary carries two more dashes.
    EXPECT_EQ(body.encode(),
        "--b0\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nАбай\r\n"
        "--b0\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b%0D%0AX-Evil: 1.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\ndata\r\n"
        "--b0--\r\n");
}
