/*
 * Feeds written addresses, good and bad, through one sanitizer and compares the cleaned result. An
 * address is first freed of quotes, backslashes and placeholder words; then a full address gets
 * https and a checked host, while a relative one is kept or put on a base. The rows go through
 * check(), which calls sanitize with the value, the base and the wish for relative addresses. The
 * legacy-domain test also calls the migration methods directly.
 */
#include "app/utils/network/network_url_sanitizer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Primary base https://api.zelmora.kz, legacy domain strova.kz.
const NetworkUrlSanitizer sanitizer {u"https://api.zelmora.kz"_s, u"strova.kz"_s};

struct Row {
    const char *name;
    QString value;
    // Rows without a base pass {}, which makes a null string.
    QString base;
    RelativeUrl relative;
    // nullopt means that the value holds no address at all, which differs from an address returned
    // unchanged.
    std::optional<QString> expected;
};

void check(std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizer.sanitize(row.value, row.base, row.relative), row.expected);
    }
}

// Relative addresses are still cleaned in this mode, but they get no host even when a base is
// given.
constexpr RelativeUrl keep = RelativeUrl::KeepAsIs;
// Puts the base before a relative address. With a blank base just the leading slash is added:
// "uploads/a.jpg" becomes "/uploads/a.jpg".
constexpr RelativeUrl prepend = RelativeUrl::PrependBase;

} // namespace

TEST(NetworkUrlSanitizer, CleansWrittenForms)
{
    check({
        {"quotedBackslashes", u"\"\\uploads\\a.jpg\""_s, {}, keep, u"/uploads/a.jpg"_s},
        {"quotedBackslashesOnBase", u"\"\\uploads\\a.jpg\""_s, u"https://media.example.com/"_s, prepend,
            u"https://media.example.com/uploads/a.jpg"_s},
        {"singleQuotes", u"' x.jpg '"_s, {}, keep, u"x.jpg"_s},
        {"oneQuoteOnly", u"\"x.jpg"_s, {}, keep, u"\"x.jpg"_s},
        {"homeTilde", u"~/uploads/a.jpg"_s, {}, keep, u"/uploads/a.jpg"_s},
        {"dotSlash", u"./a.jpg"_s, {}, keep, u"a.jpg"_s},
        {"webRootAnyCase", u"WwwRoot/img/a.png"_s, {}, keep, u"/img/a.png"_s},
        {"relativeOnBlankBase", u"uploads/a.jpg"_s, u"  "_s, prepend, u"/uploads/a.jpg"_s},
        {"relativeOnLegacyBase", u"uploads/a.jpg"_s, u"http://strova.kz//"_s, prepend,
            u"https://api.zelmora.kz/uploads/a.jpg"_s},
        {"relativeEncodedOnBase", u"uploads/a b\"].jpg"_s, u"https://media.example.com"_s, prepend,
            u"https://media.example.com/uploads/a%20b%22].jpg"_s},
        {"relativeKept", u"uploads/a.jpg"_s, u"https://media.example.com"_s, keep, u"uploads/a.jpg"_s},
        {"otherSchemeKept", u"mailto:a@b.kz"_s, {}, keep, u"mailto:a@b.kz"_s},
        {"httpWithoutHost", u"http:/foo"_s, {}, keep, u"http:/foo"_s},
        {"schemeRelative", u"//cdn.example.com/a.png?x=1"_s, {}, keep, u"https://cdn.example.com/a.png?x=1"_s},
        {"spacesEncoded", u" https://cdn.example.com/a b.jpg "_s, {}, keep, u"https://cdn.example.com/a%20b.jpg"_s},
    });
}

// Records store the cleaned address and clean it again when read back: that must not change it.
TEST(NetworkUrlSanitizer, CleaningARelativeAddressTwiceChangesNothing)
{
    // The samples hold what encoding touches: a backslash, a quote, a space and Cyrillic letters.
    // Encoding the percent sign again would turn %20 into %2520 on the second pass.
    for (const QString &value : {u"\\uploads\\t.pn.png\"]"_s, u"uploads/a b.jpg"_s, u"/uploads/кітап.png?v=1#f"_s}) {
        SCOPED_TRACE(value.toStdString());
        const std::optional<QString> once = sanitizer.sanitize(value, u"https://api.zelmora.kz"_s, prepend);
        // Guards the dereference of the optional on the next line.
        ASSERT_TRUE(once);
        EXPECT_EQ(sanitizer.sanitize(*once, u"https://api.zelmora.kz"_s, prepend), once);
    }
}

// Placeholder words count in any letter case and also inside quotes, so 'null' gives nothing.
// Asset paths lose their leading slash and stay relative even when a base is to be prepended,
// because they name bundled files and not server ones. Addresses with data, blob or file schemes
// pass unchanged.
TEST(NetworkUrlSanitizer, PlaceholdersAndAssets)
{
    check({
        {"empty", u""_s, {}, keep, std::nullopt},
        {"null", QString(), {}, keep, std::nullopt},
        {"blank", u" \t "_s, {}, keep, std::nullopt},
        {"nullWord", u"NULL"_s, {}, keep, std::nullopt},
        {"undefinedWord", u"Undefined"_s, {}, keep, std::nullopt},
        {"noneWord", u"none"_s, {}, keep, std::nullopt},
        {"notAvailable", u"N/A"_s, {}, keep, std::nullopt},
        {"dash", u"-"_s, {}, keep, std::nullopt},
        {"quotedNull", u"'null'"_s, {}, keep, std::nullopt},
        {"assetPath", u"assets/images/x.png"_s, {}, prepend, u"assets/images/x.png"_s},
        {"rootedAssetPath", u"/assets/images/x.png"_s, u"https://media.example.com"_s, prepend,
            u"assets/images/x.png"_s},
        {"dataUrl", u"data:image/png;base64,AAAA"_s, {}, prepend, u"data:image/png;base64,AAAA"_s},
        {"blobUrl", u"blob:https://x/1"_s, {}, keep, u"blob:https://x/1"_s},
        {"fileUrl", u"file:///tmp/a.png"_s, {}, keep, u"file:///tmp/a.png"_s},
    });
}

// The port rule depends on the scheme as written. For http, 80 and 443 are dropped, since https
// would otherwise be sent to the plain port or repeat its default. Port 5008 is dropped from an
// https address but kept on an http one.
TEST(NetworkUrlSanitizer, UpgradesSchemeAndPorts)
{
    check({
        {"httpKeepsOtherPort", u"http://cdn.example.com:8080/x"_s, {}, keep, u"https://cdn.example.com:8080/x"_s},
        {"httpDrops443", u"http://cdn.example.com:443/x"_s, {}, keep, u"https://cdn.example.com/x"_s},
        {"httpDrops80", u"http://cdn.example.com:80/x"_s, {}, keep, u"https://cdn.example.com/x"_s},
        {"httpsDrops5008", u"https://cdn.example.com:5008/x"_s, {}, keep, u"https://cdn.example.com/x"_s},
        {"httpKeeps5008", u"http://cdn.example.com:5008/x"_s, {}, keep, u"https://cdn.example.com:5008/x"_s},
        {"httpsOtherPortKept", u"https://cdn.example.com:8443/x"_s, {}, keep, u"https://cdn.example.com:8443/x"_s},
        {"userInfoQueryFragmentKept", u"http://u:p@cdn.example.com/a?b=1#c"_s, {}, keep,
            u"https://u:p@cdn.example.com/a?b=1#c"_s},
    });
}

TEST(NetworkUrlSanitizer, RebasesLoopbackAndReplacesAddresses)
{
    check({
        {"localhostOnBase", u"http://localhost:5000/x?y=1#f"_s, u"https://media.example.com:8443/ignored"_s, keep,
            u"https://media.example.com:8443/x?y=1#f"_s},
        {"localhostOnBaseWithoutPort", u"http://LOCALHOST:5000/x"_s, u"https://media.example.com"_s, keep,
            u"https://media.example.com/x"_s},
        {"localhostWithoutBase", u"http://localhost:5000/x"_s, {}, keep, u"https://localhost:5000/x"_s},
        {"emulatorHostOnBase", u"http://10.0.2.2:5000/x"_s, u"https://media.example.com"_s, keep,
            u"https://media.example.com/x"_s},
        {"loopbackIpWithoutBase", u"http://127.0.0.1:5000/u/a.jpg"_s, {}, keep, u"https://api.zelmora.kz/u/a.jpg"_s},
        {"privateIp", u"https://192.168.1.5:8443/x?q=1"_s, {}, keep, u"https://api.zelmora.kz/x?q=1"_s},
        {"publicIp", u"http://8.8.8.8/x"_s, {}, keep, u"https://api.zelmora.kz/x"_s},
        {"ipv6Literal", u"http://[2001:db8::1]:8080/x"_s, {}, keep, u"https://api.zelmora.kz/x"_s},
        {"loopbackOnIpBase", u"http://localhost/x"_s, u"http://203.0.113.10:8080"_s, keep,
            u"https://api.zelmora.kz/x"_s},
        {"loopbackOnLegacyBase", u"http://localhost/x"_s, u"http://strova.kz:8080"_s, keep,
            u"https://api.zelmora.kz/x"_s},
        {"baseWithoutHostIgnored", u"http://localhost:5000/x"_s, u"/relative"_s, keep, u"https://localhost:5000/x"_s},
    });
}

// Subdomains move along with the domain, and the old port is dropped while path, query and
// fragment stay. The match needs a dot before the domain: notstrova.kz ends in the same letters
// but is another host.
TEST(NetworkUrlSanitizer, MovesTheLegacyDomain)
{
    check({
        {"legacyHttp", u"http://strova.kz/uploads/a.jpg?v=2"_s, {}, keep,
            u"https://api.zelmora.kz/uploads/a.jpg?v=2"_s},
        {"legacySubdomainWithPort", u"https://cdn.Strova.kz:8443/a#f"_s, {}, keep, u"https://api.zelmora.kz/a#f"_s},
        {"lookAlikeIsNotLegacy", u"https://notstrova.kz/a"_s, {}, keep, u"https://notstrova.kz/a"_s},
    });
    // The migration methods do less than sanitize: they trim the text and move legacy web
    // addresses, and other texts come back as they are.
    EXPECT_EQ(sanitizer.migrateLegacyAppUrl(u"  https://example.com/x  "), u"https://example.com/x"_s);
    EXPECT_EQ(sanitizer.migrateLegacyAppUrl(u" http://www.strova.kz:81/a?b=1 "), u"https://api.zelmora.kz/a?b=1"_s);
    // The host matches, but ftp is no web scheme, so the address stays.
    EXPECT_EQ(sanitizer.migrateLegacyAppUrl(u"ftp://strova.kz/x"), u"ftp://strova.kz/x"_s);
    EXPECT_EQ(sanitizer.migrateLegacyAppUrl(u"not a url"), u"not a url"_s);
    // An address without a scheme still names the legacy host and gets https from the primary
    // base.
    EXPECT_EQ(sanitizer.migrateLegacyAppUri(QUrl(u"//strova.kz/x"_s)), QUrl(u"https://api.zelmora.kz/x"_s));
}
