/*
 * Checks how ApiConfig orders its server bases, moves reads and downloads between them and refuses
 * bad remote settings, and how ApiSettings reads its keys. The routing tests build a config,
 * change it through a selected base, routing settings or download nodes, and then compare whole
 * candidate lists, so the order counts as much as the content. Refused input is checked by error
 * type and exact message, and mostly also by the candidates staying as they were. The ApiSettings
 * tests pass a lookup lambda to fromSource, where a missing key is an empty optional.
 */
#include "app/config/api_config.h"

#include <QHash>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using json = nlohmann::ordered_json;

namespace {

// Defaults: primary https://api.zelmora.kz (the production host), regional https://203.0.113.10 and
// http://203.0.113.10, legacy domain strova.kz.
const QString primary = u"https://api.zelmora.kz"_s;

// Only the primary base changes. The production host and the regional bases keep their defaults,
// so a base that differs from the production origin counts as non-production.
ApiSettings withPrimary(const QString &base)
{
    ApiSettings settings;
    settings.primaryBaseUrl = base;
    return settings;
}

// Makes a complete payload with success set to true. Tests of malformed payloads start from it and
// overwrite or erase one field.
json routing(const char *domain, const char *https, const char *fallback)
{
    return {{"success", true}, {"chinaDomain", domain}, {"chinaHttpsBaseUrl", https},
        {"chinaHttpFallbackBaseUrl", fallback}};
}

// Passes only when the call throws Error with exactly this message. An exception of another type
// is not caught here and reaches GoogleTest, which fails the test.
template<typename Error>
void expectError(const std::function<void()> &call, const char *message)
{
    try {
        call();
        // ADD_FAILURE records the failure without ending the test, so a caller's loop still goes
        // through its remaining rows.
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const Error &error) {
        EXPECT_STREQ(error.what(), message);
    }
}

// Fully encoded text keeps percent escapes visible, so a difference in encoding shows up in the
// comparison.
QStringList texts(const QList<QUrl> &urls)
{
    QStringList list;
    for (const QUrl &url : urls)
        list.append(url.toString(QUrl::FullyEncoded));
    return list;
}

QString routed(const ApiConfig &config, const QString &url)
{
    return config.routeReadUri(QUrl(url)).toString(QUrl::FullyEncoded);
}

} // namespace

// With nothing selected and no remote settings, reads use the primary base. The preferred list
// leaves out the plain-HTTP regional base, which the full list puts last.
TEST(ApiConfig, DefaultCandidatesArePrimaryThenBuiltInRegionalBases)
{
    const ApiConfig config {ApiSettings {}};
    EXPECT_EQ(config.preferredReadCandidates(), (QStringList {primary, u"https://203.0.113.10"_s}));
    EXPECT_EQ(config.readCandidates(), (QStringList {primary, u"https://203.0.113.10"_s, u"http://203.0.113.10"_s}));
    EXPECT_EQ(config.readBaseUrl(), primary);
    EXPECT_NO_THROW(config.assertSafeReleaseBaseUrl());
}

TEST(ApiConfig, NonProductionPrimaryHasNoRegionalRouting)
{
    // The three bases differ from the production origin by host, by port and by scheme, and each
    // difference alone is enough to switch regional routing off.
    for (const QString &base :
        {u"https://staging.zelmora.kz"_s, u"https://api.zelmora.kz:8443"_s, u"http://api.zelmora.kz"_s}) {
        SCOPED_TRACE(base.toStdString());
        ApiConfig config {withPrimary(base)};
        EXPECT_EQ(config.preferredReadCandidates(), QStringList {base});
        EXPECT_EQ(config.readCandidates(), QStringList {base});
        EXPECT_TRUE(config.regionalReadFallbacks(QUrl(u"https://203.0.113.10/api/x"_s)).isEmpty());
        // Selecting a base that is not among the candidates has no effect, so reads stay on the
        // primary.
        config.selectReadBaseUrl(u"https://203.0.113.10");
        EXPECT_EQ(config.readBaseUrl(), base);
        EXPECT_EQ(routed(config, base + u"/api/books"_s), base + u"/api/books"_s);
    }
}

TEST(ApiConfig, BuildsEndpointUrls)
{
    const ApiConfig config {ApiSettings {}};
    // The path gives the same URL with or without its leading slash, and its letter case is kept.
    EXPECT_EQ(config.apiUrl(u"api/Books"), u"https://api.zelmora.kz/api/Books"_s);
    EXPECT_EQ(config.apiUrl(u"/api/Books"), u"https://api.zelmora.kz/api/Books"_s);
    EXPECT_EQ(ApiConfig::bookContentUploadEndpoint(u"book_1-x"), u"/api/Books/book_1-x/content"_s);
    // An identifier cannot leave its path segment.
    EXPECT_EQ(ApiConfig::bookContentUploadEndpoint(u"../admin?x"), u"/api/Books/..%2Fadmin%3Fx/content"_s);
    // Only one or two dots form a dot segment, so three dots and a name that begins with a dot are
    // ordinary identifiers and pass unchanged.
    EXPECT_EQ(ApiConfig::bookContentUploadEndpoint(u"..."), u"/api/Books/.../content"_s);
    EXPECT_EQ(ApiConfig::bookContentUploadEndpoint(u".a"), u"/api/Books/.a/content"_s);
    // A dot segment would name the parent or the collection itself once the URL is resolved.
    for (const QString &dots : {u"."_s, u".."_s})
        EXPECT_THROW(ApiConfig::bookContentUploadEndpoint(dots), std::invalid_argument) << dots.toStdString();
}

// With a regional base selected, a URL moves there only when its origin is the primary's and its
// path is one of the routable ones. Anything else comes back as it was.
TEST(ApiConfig, RoutesOnlyRoutablePathsOfThePrimaryOrigin)
{
    ApiConfig config {ApiSettings {}};
    // The trailing slash is dropped before the base is compared with the candidates, as the next
    // check shows.
    config.selectReadBaseUrl(u"https://203.0.113.10/");
    EXPECT_EQ(config.readBaseUrl(), u"https://203.0.113.10"_s);
    // The rows down to legacyMigratedFirst move to the regional base with path, query and fragment
    // intact. The prefix is matched without regard to case but as a whole segment, so /API/Books
    // moves and /apix does not. An explicit port 443 equals the https default, while 8443 is
    // another origin. A legacy URL over http is first turned into a primary one and then routed.
    const struct {
        const char *name;
        QString url;
        QString expected;
    } rows[] = {
        {"capitalApi", u"https://api.zelmora.kz/API/Books?page=2#top"_s,
            u"https://203.0.113.10/API/Books?page=2#top"_s},
        {"apiRoot", u"https://api.zelmora.kz/api"_s, u"https://203.0.113.10/api"_s},
        {"health", u"https://api.zelmora.kz/health"_s, u"https://203.0.113.10/health"_s},
        {"uploads", u"https://api.zelmora.kz/uploads/a.jpg"_s, u"https://203.0.113.10/uploads/a.jpg"_s},
        {"downloads", u"https://api.zelmora.kz:443/downloads/a.zip"_s, u"https://203.0.113.10/downloads/a.zip"_s},
        {"legacyMigratedFirst", u"http://strova.kz/api/x"_s, u"https://203.0.113.10/api/x"_s},
        {"apixIsNotRoutable", u"https://api.zelmora.kz/apix"_s, u"https://api.zelmora.kz/apix"_s},
        {"healthzIsNotRoutable", u"https://api.zelmora.kz/healthz"_s, u"https://api.zelmora.kz/healthz"_s},
        {"uploadsRootIsNotRoutable", u"https://api.zelmora.kz/uploads"_s, u"https://api.zelmora.kz/uploads"_s},
        {"otherScheme", u"http://api.zelmora.kz/api/x"_s, u"http://api.zelmora.kz/api/x"_s},
        {"otherPort", u"https://api.zelmora.kz:8443/api/x"_s, u"https://api.zelmora.kz:8443/api/x"_s},
        {"otherHost", u"https://cdn.example.com/api/x"_s, u"https://cdn.example.com/api/x"_s},
        {"relative", u"/api/x"_s, u"/api/x"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(routed(config, row.url), row.expected);
    }
    // An unknown base does not leave the earlier regional choice in place: reads go back to the
    // primary, and routing stops changing URLs.
    config.selectReadBaseUrl(u"https://elsewhere.example.com");
    EXPECT_EQ(config.readBaseUrl(), primary);
    EXPECT_EQ(routed(config, u"https://api.zelmora.kz/api/x"_s), u"https://api.zelmora.kz/api/x"_s);
}

TEST(ApiConfig, RemoteRoutingSettingsShapeCandidatesAndFallbacks)
{
    ApiConfig config {ApiSettings {}};
    // Spaces around the values and a trailing slash are removed, as the candidate lists below
    // show.
    config.applyRemoteRoutingSettings(
        routing(" cn.zelmora.kz ", "https://198.51.100.7/", " http://198.51.100.7:8080 "));
    // The bare domain becomes an https base and stands first among the regional ones. The
    // preferred list takes that one alone; the full list adds the https base and then its
    // plain-HTTP fallback.
    EXPECT_EQ(config.preferredReadCandidates(), (QStringList {primary, u"https://cn.zelmora.kz"_s}));
    EXPECT_EQ(config.readCandidates(),
        (QStringList {primary, u"https://cn.zelmora.kz"_s, u"https://198.51.100.7"_s, u"http://198.51.100.7:8080"_s}));
    // Fallbacks are the regional bases that come after the one in the URL, in candidate order.
    // Starting at the domain leaves two, starting at the https base leaves one, and the primary
    // has none.
    EXPECT_EQ(texts(config.regionalReadFallbacks(QUrl(u"https://cn.zelmora.kz/api/x?y=1"_s))),
        (QStringList {u"https://198.51.100.7/api/x?y=1"_s, u"http://198.51.100.7:8080/api/x?y=1"_s}));
    EXPECT_EQ(texts(config.regionalReadFallbacks(QUrl(u"https://198.51.100.7/uploads/a"_s))),
        QStringList {u"http://198.51.100.7:8080/uploads/a"_s});
    EXPECT_TRUE(config.regionalReadFallbacks(QUrl(u"https://api.zelmora.kz/api/x"_s)).isEmpty());
    // The plain-HTTP base shares its host with the https base and not with the domain, so the
    // domain has no direct HTTP counterpart.
    EXPECT_FALSE(config.httpReadFallback(QUrl(u"https://cn.zelmora.kz/api/x"_s)).has_value());
    EXPECT_TRUE(config.isAppOrigin(QUrl(u"http://198.51.100.7:8080/x"_s)));
    EXPECT_NO_THROW(config.assertSafeReleaseBaseUrl());

    // Without a fallback base the regional HTTPS base has no plain-HTTP twin.
    config.applyRemoteRoutingSettings(routing("", "https://198.51.100.7", ""));
    EXPECT_EQ(config.readCandidates(), (QStringList {primary, u"https://198.51.100.7"_s}));
    EXPECT_TRUE(config.regionalReadFallbacks(QUrl(u"https://198.51.100.7/api/x"_s)).isEmpty());
}

TEST(ApiConfig, InvalidRoutingSettingsAreRejectedWhole)
{
    ApiConfig config {ApiSettings {}};
    // Compared again after each refusal: settings applied in part before the error would change
    // this list.
    const QStringList before = config.readCandidates();
    json noSuccess = routing("", "https://198.51.100.7", "");
    // The text "true" is not the boolean true, so the payload counts as malformed.
    noSuccess["success"] = "true";
    json numberDomain = routing("", "https://198.51.100.7", "");
    numberDomain["chinaDomain"] = 5;
    json missingFallback = routing("", "https://198.51.100.7", "");
    missingFallback.erase("chinaHttpFallbackBaseUrl");
    // The first four rows have a wrong shape and share one message. The others are well formed but
    // disagree in content. A domain has to be a lower-case name without a port, and even the
    // default 443 is refused. A domain with a path is reported as an invalid origin instead of an
    // invalid domain.
    const struct {
        const char *name;
        json payload;
        const char *message;
    } formatRows[] = {
        {"successNotTrue", noSuccess, "Invalid China routing settings"},
        {"domainNotText", numberDomain, "Invalid China routing settings"},
        {"fallbackMissing", missingFallback, "Invalid China routing settings"},
        {"notAnObject", json::array(), "Invalid China routing settings"},
        {"fallbackOnOtherHost", routing("", "https://198.51.100.7", "http://198.51.100.8"),
            "HTTP backup belongs to another server"},
        {"domainIsIp", routing("198.51.100.9", "https://198.51.100.7", ""), "Invalid China domain"},
        {"domainWithPort", routing("cn.zelmora.kz:8443", "https://198.51.100.7", ""), "Invalid China domain"},
        {"domainWithDefaultPort", routing("cn.zelmora.kz:443", "https://198.51.100.7", ""), "Invalid China domain"},
        {"domainInCapitals", routing("CN.zelmora.kz", "https://198.51.100.7", ""), "Invalid China domain"},
        {"domainWithPath", routing("cn.zelmora.kz/x", "https://198.51.100.7", ""), "Invalid regional origin"},
        {"httpsBaseOverHttp", routing("", "http://198.51.100.7", ""), "Invalid regional origin"},
        {"httpsBaseWithPath", routing("", "https://198.51.100.7/api", ""), "Invalid regional origin"},
        {"fallbackOverHttps", routing("", "https://198.51.100.7", "https://198.51.100.7:8443"),
            "Invalid regional origin"},
    };
    for (const auto &row : formatRows) {
        SCOPED_TRACE(row.name);
        expectError<ApiConfig::FormatError>([&] { config.applyRemoteRoutingSettings(row.payload); }, row.message);
        EXPECT_EQ(config.readCandidates(), before);
    }
    // These payloads get past the format checks but name a local server or carry a query. They
    // raise StateError, not FormatError, and must leave the candidates unchanged as well.
    for (const json &payload : {routing("", "https://192.168.1.1", ""),
             routing("localhost", "https://198.51.100.7", ""), routing("", "https://198.51.100.7?x=1", "")}) {
        expectError<ApiConfig::StateError>(
            [&] { config.applyRemoteRoutingSettings(payload); }, "Release server must use a public HTTP(S) address.");
        EXPECT_EQ(config.readCandidates(), before);
    }
}

TEST(ApiConfig, DownloadNodesReplaceRegionalCandidates)
{
    ApiConfig config {ApiSettings {}};
    // Chosen before the nodes arrive, so that the test can show the selection lapsing once its
    // base is no longer a candidate.
    config.selectReadBaseUrl(u"https://203.0.113.10");
    // Entries that are not objects, have no URL or are disabled are skipped without an error, and
    // a numeric id is accepted. The fallback of kz2 names another host, so it is dropped while the
    // node stays. The last node uses the legacy domain and turns into the primary.
    config.applyRemoteDownloadNodes({{"success", true},
        {"nodes",
            {"not an object", {{"id", "no-url"}},
                {{"id", 1}, {"httpsBaseUrl", " https://kz1.zelmora.kz/ "},
                    {"httpFallbackBaseUrl", "http://kz1.zelmora.kz"}, {"priority", 2}},
                {{"id", "off"}, {"httpsBaseUrl", "https://off.zelmora.kz"}, {"enabled", false}},
                {{"id", "kz2"}, {"httpsBaseUrl", "https://kz2.zelmora.kz"},
                    {"httpFallbackBaseUrl", "http://other.zelmora.kz"}, {"priority", 0.5}, {"enabled", true}},
                {{"id", "old"}, {"httpsBaseUrl", "https://strova.kz"}}}}});
    // Priority 2 stands before priority 0.5, so a smaller number does not come first.
    EXPECT_EQ(config.remoteDownloadNodes(),
        (QList<DownloadNode> {{u"https://kz1.zelmora.kz"_s, u"http://kz1.zelmora.kz"_s},
            {u"https://kz2.zelmora.kz"_s, {}}, {primary, {}}}));
    // The primary is also one of the nodes here, yet it appears once, at the head.
    EXPECT_EQ(config.preferredReadCandidates(),
        (QStringList {primary, u"https://kz1.zelmora.kz"_s, u"https://kz2.zelmora.kz"_s}));
    // Plain-HTTP fallbacks come after all the https bases instead of next to their own node.
    EXPECT_EQ(config.readCandidates(),
        (QStringList {primary, u"https://kz1.zelmora.kz"_s, u"https://kz2.zelmora.kz"_s, u"http://kz1.zelmora.kz"_s}));
    // The regional base selected before is no longer a candidate.
    EXPECT_EQ(config.readBaseUrl(), primary);
    // A URL on a node falls back to that node's own HTTP base and not to another node; the
    // fragment is kept.
    EXPECT_EQ(texts(config.regionalReadFallbacks(QUrl(u"https://kz1.zelmora.kz/api/x#f"_s))),
        QStringList {u"http://kz1.zelmora.kz/api/x#f"_s});
    // Its fallback on the other host was dropped above, so nothing is left to try.
    EXPECT_TRUE(config.regionalReadFallbacks(QUrl(u"https://kz2.zelmora.kz/api/x"_s)).isEmpty());
    // No node serves the built-in regional base: its own plain-HTTP twin still applies.
    EXPECT_EQ(texts(config.regionalReadFallbacks(QUrl(u"https://203.0.113.10/api/x"_s))),
        QStringList {u"http://203.0.113.10/api/x"_s});
}

TEST(ApiConfig, InvalidDownloadNodesAreRejectedWhole)
{
    ApiConfig config {ApiSettings {}};
    const QStringList before = config.readCandidates();
    // Wraps a list of nodes in an otherwise valid payload, so that the row's fault lies in the
    // nodes themselves.
    const auto nodes = [](json list) { return json {{"success", true}, {"nodes", std::move(list)}}; };
    // A missing URL merely skips a node, but a present URL with the wrong scheme or a path refuses
    // the whole payload. In the two priority rows the first node is good, so one bad priority is
    // enough for refusal, and null is not treated as an absent priority. A list with nothing but
    // disabled nodes counts as empty.
    const struct {
        const char *name;
        json payload;
        const char *message;
    } rows[] = {
        {"noSuccess", json {{"nodes", json::array()}}, "Invalid download nodes payload"},
        {"nodesNotAList", json {{"success", true}, {"nodes", json::object()}}, "Invalid download nodes payload"},
        {"onlyDisabled", nodes({{{"id", "a"}, {"httpsBaseUrl", "https://a.zelmora.kz"}, {"enabled", false}}}),
            "Download nodes list is empty"},
        {"emptyList", nodes(json::array()), "Download nodes list is empty"},
        {"priorityText",
            nodes({{{"id", "a"}, {"httpsBaseUrl", "https://a.zelmora.kz"}},
                {{"id", "b"}, {"httpsBaseUrl", "https://b.zelmora.kz"}, {"priority", "1"}}}),
            "Invalid download nodes payload"},
        {"priorityNull",
            nodes({{{"id", "a"}, {"httpsBaseUrl", "https://a.zelmora.kz"}},
                {{"id", "b"}, {"httpsBaseUrl", "https://b.zelmora.kz"}, {"priority", nullptr}}}),
            "Invalid download nodes payload"},
        {"httpsOverHttp", nodes({{{"id", "a"}, {"httpsBaseUrl", "http://a.zelmora.kz"}}}), "Invalid regional origin"},
        {"fallbackWithPath",
            nodes({{{"id", "a"}, {"httpsBaseUrl", "https://a.zelmora.kz"},
                {"httpFallbackBaseUrl", "http://a.zelmora.kz/x"}}}),
            "Invalid regional origin"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectError<ApiConfig::FormatError>([&] { config.applyRemoteDownloadNodes(row.payload); }, row.message);
        EXPECT_EQ(config.readCandidates(), before);
        EXPECT_TRUE(config.remoteDownloadNodes().isEmpty());
    }
    // A private address is well formed, so it fails the later check for public servers and raises
    // the other error type.
    expectError<ApiConfig::StateError>(
        [&] {
            config.applyRemoteDownloadNodes(nodes({{{"id", "a"}, {"httpsBaseUrl", "https://10.1.2.3"}}}));
        },
        "Release server must use a public HTTP(S) address.");
}

// Nodes are added to the full candidate list of a staging primary and count as application
// origins, but they do not enter the preferred list. This node has no HTTP base, and the fallback
// list is empty.
TEST(ApiConfig, NodesOfANonProductionPrimaryAreStillAppServers)
{
    ApiConfig config {withPrimary(u"https://staging.zelmora.kz"_s)};
    config.applyRemoteDownloadNodes(
        {{"success", true}, {"nodes", {{{"id", "a"}, {"httpsBaseUrl", "https://a.zelmora.kz"}}}}});
    EXPECT_EQ(config.preferredReadCandidates(), QStringList {u"https://staging.zelmora.kz"_s});
    EXPECT_EQ(config.readCandidates(), (QStringList {u"https://staging.zelmora.kz"_s, u"https://a.zelmora.kz"_s}));
    EXPECT_TRUE(config.isAppOrigin(QUrl(u"https://a.zelmora.kz/x"_s)));
    EXPECT_TRUE(config.regionalReadFallbacks(QUrl(u"https://a.zelmora.kz/x"_s)).isEmpty());
}

TEST(ApiConfig, DownloadCandidatesAndResolution)
{
    ApiConfig config {ApiSettings {}};
    // An outside URL is its own single candidate, or none when it is plain HTTP and only https is
    // allowed. A relative path, a legacy URL or a URL on a known base is expanded over the read
    // candidates, primary first, keeping its path and query. HttpsOnly then removes the plain-HTTP
    // base, so three candidates become two. Text that does not parse as a URL is returned
    // unchanged.
    const struct {
        const char *name;
        QString url;
        DownloadScheme scheme;
        QStringList expected;
    } rows[] = {
        {"outsideHttps", u"https://cdn.example.com/a.mp3"_s, DownloadScheme::HttpsOnly,
            {u"https://cdn.example.com/a.mp3"_s}},
        {"outsideHttp", u"http://cdn.example.com/a.mp3"_s, DownloadScheme::Any, {u"http://cdn.example.com/a.mp3"_s}},
        {"outsideHttpRefused", u"http://cdn.example.com/a.mp3"_s, DownloadScheme::HttpsOnly, {}},
        {"relativePath", u"/uploads/a.mp3"_s, DownloadScheme::Any,
            {u"https://api.zelmora.kz/uploads/a.mp3"_s, u"https://203.0.113.10/uploads/a.mp3"_s,
                u"http://203.0.113.10/uploads/a.mp3"_s}},
        {"relativePathHttpsOnly", u"uploads/a.mp3"_s, DownloadScheme::HttpsOnly,
            {u"https://api.zelmora.kz/uploads/a.mp3"_s, u"https://203.0.113.10/uploads/a.mp3"_s}},
        {"appServerUrl", u"http://203.0.113.10/uploads/a.mp3?v=1"_s, DownloadScheme::Any,
            {u"https://api.zelmora.kz/uploads/a.mp3?v=1"_s, u"https://203.0.113.10/uploads/a.mp3?v=1"_s,
                u"http://203.0.113.10/uploads/a.mp3?v=1"_s}},
        {"legacyUrl", u"http://strova.kz/uploads/a.mp3"_s, DownloadScheme::HttpsOnly,
            {u"https://api.zelmora.kz/uploads/a.mp3"_s, u"https://203.0.113.10/uploads/a.mp3"_s}},
        {"empty", u""_s, DownloadScheme::HttpsOnly, {u""_s}},
        {"unparsable", u"http://exa mple.com/x"_s, DownloadScheme::Any, {u"http://exa mple.com/x"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(config.publicDownloadCandidates(row.url, row.scheme), row.expected);
    }
    // A URL on a regional base is brought back to the primary with its path and fragment, while an
    // outside URL is left alone.
    EXPECT_EQ(config.resolvePrimaryDownloadUrl(u"https://203.0.113.10/uploads/a.jpg#x"),
        u"https://api.zelmora.kz/uploads/a.jpg#x"_s);
    EXPECT_EQ(config.resolvePrimaryDownloadUrl(u"https://cdn.example.com/a.jpg"), u"https://cdn.example.com/a.jpg"_s);
    // The plain-HTTP regional base is a candidate too, so it can be selected, and the relative
    // path below resolves against it instead of the primary.
    config.selectReadBaseUrl(u"http://203.0.113.10");
    EXPECT_EQ(config.resolvePublicDownloadUrl(u"uploads/a.jpg"), u"http://203.0.113.10/uploads/a.jpg"_s);
    // Goes back to the primary even though a regional base is selected at this point.
    EXPECT_EQ(
        config.primaryServerUri(QUrl(u"http://203.0.113.10/api/x?y=1"_s)), QUrl(u"https://api.zelmora.kz/api/x?y=1"_s));
    EXPECT_EQ(config.primaryServerUri(QUrl(u"https://cdn.example.com/x"_s)), QUrl(u"https://cdn.example.com/x"_s));
    // An origin is compared by scheme, host and effective port: the explicit 443 equals the https
    // default, and the same host under http or ftp is a different origin.
    EXPECT_TRUE(config.isAppOrigin(QUrl(u"https://api.zelmora.kz:443/x"_s)));
    EXPECT_FALSE(config.isAppOrigin(QUrl(u"http://api.zelmora.kz/x"_s)));
    EXPECT_FALSE(config.isAppOrigin(QUrl(u"ftp://api.zelmora.kz:443/x"_s)));
}

TEST(ApiConfig, StartUpGuardStopsLocalAndLiteralServers)
{
    const char *primaryMessage = "Release primary server must use an HTTPS domain.";
    // The primary has to be an https domain name. Literal addresses are refused even when public,
    // and so are local names, plain http, a query, user information and a base without a scheme.
    for (const QString &base : {u"https://localhost"_s, u"https://192.168.1.10"_s, u"https://8.8.8.8"_s,
             u"http://api.zelmora.kz"_s, u"https://box.local"_s, u"https://[::1]"_s, u"https://[2001:db8::1]"_s,
             u"https://api.zelmora.kz?x=1"_s, u"https://u@api.zelmora.kz"_s, u"api.zelmora.kz"_s}) {
        SCOPED_TRACE(base.toStdString());
        expectError<ApiConfig::StateError>(
            [&] { ApiConfig(withPrimary(base)).assertSafeReleaseBaseUrl(); }, primaryMessage);
    }
    // The other servers follow a looser rule: a literal address, plain HTTP or a port is accepted
    // as long as the host is public.
    const char *publicMessage = "Release server must use a public HTTP(S) address.";
    // The hosts cover private, link-local, loopback, unspecified and multicast ranges, IPv6 local
    // ranges and a local name. An IPv4 address mapped into IPv6 is refused even though the inner
    // address is public, and ftp fails on its scheme.
    for (const QString &candidate : {u"http://10.0.0.1"_s, u"http://172.20.1.1"_s, u"http://169.254.1.1"_s,
             u"http://127.0.0.1"_s, u"http://0.0.0.0"_s, u"http://224.0.0.1"_s, u"http://[fd00::1]"_s,
             u"http://[fe80::1]"_s, u"http://[::ffff:8.8.8.8]"_s, u"http://x.localhost"_s, u"ftp://8.8.8.8"_s}) {
        SCOPED_TRACE(candidate.toStdString());
        expectError<ApiConfig::StateError>(
            [&] { ApiConfig::validateReleaseServerUrls(primary, {candidate}); }, publicMessage);
    }
    // The first two lie just past the private blocks: the second number is 32 where the 172 block
    // ends at 31, and 169 where the 192 block has 168. They catch a range check that reaches too
    // far.
    for (const QString &candidate :
        {u"http://172.32.0.1"_s, u"http://192.169.0.1"_s, u"http://[2001:db8::1]"_s, u"https://8.8.8.8:8443"_s}) {
        SCOPED_TRACE(candidate.toStdString());
        EXPECT_NO_THROW(ApiConfig::validateReleaseServerUrls(primary, {candidate}));
    }
    // The primary stays at its default and passes, so the error has to come from the regional
    // bases, which the start-up check covers as well.
    ApiSettings localRegional;
    localRegional.regionalHttpsBaseUrl = u"https://192.168.0.2"_s;
    localRegional.regionalHttpBaseUrl = u"http://192.168.0.2"_s;
    expectError<ApiConfig::StateError>([&] { ApiConfig(localRegional).assertSafeReleaseBaseUrl(); }, publicMessage);
}

TEST(ApiSettings, ReadFromASourceWithDefaults)
{
    // The values carry stray spaces, capitals, a trailing slash and a line break, and some keys
    // are absent, so the checks below cover both the tidying and the defaults.
    const QHash<QString, QString> values {{u"api.primary_base_url"_s, u" https://api.test.kz/ "_s},
        {u"api.legacy_domain"_s, u"Old.KZ"_s}, {u"api.production_host"_s, u"  "_s},
        {u"api.geo_ip_urls"_s, u"https://geo-a.test/json, https://geo-b.test/\n"_s},
        {u"api.encyclopedia_base_url"_s, u"https://kk.encyclopedia.test/"_s}};
    const ApiSettings settings = ApiSettings::fromSource([&](QStringView key) -> std::optional<QString> {
        const auto found = values.find(key.toString());
        return found == values.end() ? std::nullopt : std::optional<QString>(*found);
    });
    EXPECT_EQ(settings.primaryBaseUrl, u"https://api.test.kz"_s);
    EXPECT_EQ(settings.primaryHost(), u"api.test.kz"_s);
    EXPECT_EQ(settings.legacyDomain, u"old.kz"_s);
    // A value made only of spaces counts as not given, the same as the absent regional key checked
    // next.
    EXPECT_EQ(settings.productionHost, ApiSettings {}.productionHost);
    EXPECT_EQ(settings.regionalHttpsBaseUrl, ApiSettings {}.regionalHttpsBaseUrl);
    // The list is split at the comma and each entry is trimmed, including the line break. Unlike
    // the base URLs, an entry keeps its trailing slash.
    EXPECT_EQ(settings.geoIpUrls, (QStringList {u"https://geo-a.test/json"_s, u"https://geo-b.test/"_s}));
    EXPECT_EQ(settings.encyclopediaBaseUrl, u"https://kk.encyclopedia.test"_s);
}

TEST(ApiSettings, SiteOriginIsAnHttpsOriginDefaultingToThePrimaryBase)
{
    // Gives a fixed primary base and the site origin under test, so a refused origin can be
    // recognised by the primary coming back.
    const auto withSiteOrigin = [](const QString &value) {
        return ApiSettings::fromSource([&](QStringView key) -> std::optional<QString> {
            if (key == u"api.primary_base_url")
                return u"https://api.test.kz"_s;
            if (key == u"api.site_origin")
                return value;
            return std::nullopt;
        });
    };
    EXPECT_EQ(withSiteOrigin(u" "_s).siteOriginUrl(), u"https://api.test.kz"_s);
    // Only the origin is kept: the path goes, while a port that is not the default stays, as in
    // the next check.
    EXPECT_EQ(withSiteOrigin(u"https://site.test.kz/path/"_s).siteOriginUrl(), u"https://site.test.kz"_s);
    EXPECT_EQ(withSiteOrigin(u"https://site.test.kz:8443"_s).siteOriginUrl(), u"https://site.test.kz:8443"_s);
    // Content pictures are fetched from it, so only https is taken.
    EXPECT_EQ(withSiteOrigin(u"http://site.test.kz"_s).siteOriginUrl(), u"https://api.test.kz"_s);
    EXPECT_EQ(withSiteOrigin(u"file:///etc"_s).siteOriginUrl(), u"https://api.test.kz"_s);
}

TEST(ApiSettings, TheMediaCourseCleanUpIsOffUnlessTurnedOn)
{
    EXPECT_FALSE(ApiSettings {}.mediaCourseCleanup);
    // The value is trimmed and compared without regard to case. A word that is not recognised
    // leaves the switch off and raises no error.
    for (const auto &[value, on] : {std::pair {u" On "_s, true}, std::pair {u"1"_s, true}, std::pair {u"0"_s, false},
             std::pair {u"maybe"_s, false}}) {
        const ApiSettings settings = ApiSettings::fromSource([&](QStringView key) -> std::optional<QString> {
            return key == u"api.media_course_cleanup" ? std::optional<QString>(value) : std::nullopt;
        });
        EXPECT_EQ(settings.mediaCourseCleanup, on) << value.toStdString();
    }
}

TEST(ApiSettings, OutsideProfileSitesAreHttpsOriginsKeepingTheirDefaultsOtherwise)
{
    // One value is good, two have a scheme other than https, and the national newspaper has a name
    // but no URL, so each default is checked for its own reason.
    const QHash<QString, QString> values {{u"api.literature_portal_base_url"_s, u"https://portal.test.kz/kz/"_s},
        {u"api.info_portal_base_url"_s, u"http://info.test.kz"_s},
        {u"api.literary_newspaper_base_url"_s, u"file:///etc"_s}, {u"api.national_newspaper_name"_s, u" Газет "_s}};
    const ApiSettings settings = ApiSettings::fromSource([&](QStringView key) -> std::optional<QString> {
        const auto found = values.find(key.toString());
        return found == values.end() ? std::nullopt : std::optional<QString>(*found);
    });
    // The path is cut off, leaving the bare origin.
    EXPECT_EQ(settings.literaturePortalBaseUrl, u"https://portal.test.kz"_s);
    EXPECT_EQ(settings.infoPortalBaseUrl, ApiSettings {}.infoPortalBaseUrl);
    EXPECT_EQ(settings.literaryNewspaperBaseUrl, ApiSettings {}.literaryNewspaperBaseUrl);
    EXPECT_EQ(settings.nationalNewspaperBaseUrl, ApiSettings {}.nationalNewspaperBaseUrl);
    // A name is only trimmed; its capital letter stays, unlike in a host.
    EXPECT_EQ(settings.nationalNewspaperName, u"Газет"_s);
}

TEST(ApiSettings, VideoPlatformHostsAreLowerCasedAndTheWatchPageMustBeHttps)
{
    // The inner lambda captures its own copy of the map, so the lookup does not depend on the
    // caller's temporary.
    const auto read = [](QHash<QString, QString> values) {
        return ApiSettings::fromSource([values](QStringView key) -> std::optional<QString> {
            const auto found = values.find(key.toString());
            return found == values.end() ? std::nullopt : std::optional<QString>(*found);
        });
    };
    const ApiSettings given = read({{u"api.video_watch_endpoint"_s, u"https://video.test/watch"_s},
        {u"api.tencent_video_host"_s, u" V.QQ.Test "_s}, {u"api.video_still_image_host"_s, u"img.test"_s}});
    // The watch page keeps its path, where the site origin is cut down to scheme, host and port.
    EXPECT_EQ(given.videoWatchEndpoint, u"https://video.test/watch"_s);
    EXPECT_EQ(given.tencentVideoHost, u"v.qq.test"_s);
    EXPECT_EQ(given.videoStillImageHost, u"img.test"_s);
    EXPECT_EQ(given.wechatHost, ApiSettings {}.wechatHost);
    // Plain http, a file URL and text without a scheme each give the default endpoint instead of
    // an error.
    for (const QString &refused : {u"http://video.test/watch"_s, u"file:///etc/watch"_s, u"watch"_s}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_EQ(read({{u"api.video_watch_endpoint"_s, refused}}).videoWatchEndpoint, ApiSettings {}.videoWatchEndpoint);
    }
}
