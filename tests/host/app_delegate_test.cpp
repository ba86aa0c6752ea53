/*
 * Exercises the app delegate through the channels it installs: one removes old cached content from
 * the preferences, the other answers the Google client id. Launching only queues the installation,
 * so a call gets an answer from a handler once the event loop has turned. The removal tests seed
 * the preferences before launch, call over the channel, and then compare both the live store and a
 * second store read from the same file. The client id tests vary the two configuration texts given
 * to the fixture and check which one wins.
 */
#include "tests/host/host_fixture.h"

#include <QThreadPool>
#include <gtest/gtest.h>
#include <thread>

namespace {

const std::string kContentCache = "com.zelmora.app/content_cache";
const std::string kGoogleConfig = "com.zelmora.app/google_sign_in_config";

// A file that cannot be opened reads as empty, the same as a file with no bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

EncodableValue keysArgument(EncodableList keys)
{
    return EncodableMap {{"keys", std::move(keys)}};
}

} // namespace

TEST(AppDelegate, InstallsTheUtilityChannelsOnALaterTurnAfterLaunching)
{
    HostFixture host;
    // App may call before the handler exists: the engine answers that nobody handles it.
    EXPECT_TRUE(host.call(kContentCache, "removeLegacyContentKeys", keysArgument({})).isNotImplemented());
    host.delegate->applicationDidFinishLaunching();
    // Launching returns before anything is installed. The pointer stays null until the queued turn
    // runs in processEvents().
    EXPECT_EQ(host.delegate->contentCacheChannel(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(host.delegate->contentCacheChannel(), nullptr);
    ASSERT_NE(host.delegate->googleConfigChannel(), nullptr);
    // An empty key list is a valid request: it removes nothing and still answers true.
    EXPECT_EQ(host.call(kContentCache, "removeLegacyContentKeys", keysArgument({})).value(), EncodableValue(true));
}

TEST(AppDelegate, DestroyedBeforeTheLaterTurnInstallsNothing)
{
    HostFixture host;
    host.delegate->applicationDidFinishLaunching();
    // The delegate goes while its installation is still queued. The turn that follows must neither
    // touch the destroyed object nor install a handler, so the call stays unhandled.
    host.delegate.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.call(kGoogleConfig, "getGoogleClientId").isNotImplemented());
}

TEST(AppDelegate, RemovesOnlyLegacyContentKeys)
{
    // Of the four keys, article.cache.x and offline.home_snapshot.v1 are legacy content.
    // cached_books and global_fontSize must survive even when a call names them.
    const auto seed = [](PlatformPreferences &preferences) {
        preferences.update([](PreferencesBatch &batch) {
            batch.set("article.cache.x", "{}");
            batch.set("cached_books", "[]");
            batch.set("offline.home_snapshot.v1", "{}");
            batch.set("global_fontSize", 18);
        });
    };
    // The answer tells whether the request was well formed, not whether every key went: naming
    // cached_books still answers true though it is kept, and so does naming an absent key. One
    // number among the keys refuses the whole call, so the valid article.cache.x beside it stays
    // too. The keysLeft lists are in alphabetical order because they are compared with keys() item
    // by item.
    const struct {
        const char *name;
        std::string method;
        EncodableValue arguments;
        bool answeredTrue;
        std::vector<std::string> keysLeft;
    } rows[] = {
        {"emptyList", "removeLegacyContentKeys", keysArgument({}), true,
            {"article.cache.x", "cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
        {"legacyAndCachedBooks", "removeLegacyContentKeys", keysArgument({"article.cache.x", "cached_books"}), true,
            {"cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
        {"everyLegacyKindAndAbsentOnes", "removeLegacyContentKeys",
            keysArgument(
                {"offline.home_snapshot.v1", "article.cache.x", "media.catalog.snapshot.v1", "global_fontSize"}),
            true, {"cached_books", "global_fontSize"}},
        {"keysMissing", "removeLegacyContentKeys", EncodableMap {{"other", EncodableList {"article.cache.x"}}}, false,
            {"article.cache.x", "cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
        {"numberAmongKeys", "removeLegacyContentKeys", keysArgument({"article.cache.x", 7}), false,
            {"article.cache.x", "cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
        {"argumentsNotAMap", "removeLegacyContentKeys", EncodableList {"article.cache.x"}, false,
            {"article.cache.x", "cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
        {"otherMethod", "removeKeys", keysArgument({"article.cache.x"}), false,
            {"article.cache.x", "cached_books", "global_fontSize", "offline.home_snapshot.v1"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own host and store, so a removal in one row cannot help the next one
        // pass.
        HostFixture host;
        seed(host.preferences);
        // Read before launch, so the later comparison also shows that launching alone does not
        // rewrite the file.
        const QByteArray fileBefore = readAll(host.preferences.filePath());
        host.launch();
        const MethodResponse response = host.call(kContentCache, row.method, row.arguments);
        if (row.answeredTrue) {
            EXPECT_EQ(response.value(), EncodableValue(true));
        } else {
            EXPECT_TRUE(response.isNotImplemented()); // never an error answer
        }
        EXPECT_EQ(host.preferences.keys(), row.keysLeft);
        // A new store on the same path sees only what reached the disk, so a removal made just in
        // memory would fail here.
        EXPECT_EQ(PlatformPreferences(host.preferences.filePath()).keys(), row.keysLeft);
        // Four keys left means nothing was removed. The file must then be the same byte for byte,
        // not merely hold the same keys.
        if (row.keysLeft.size() == 4) {
            EXPECT_EQ(readAll(host.preferences.filePath()), fileBefore);
        }
    }
}

TEST(AppDelegate, RemovalNeedsABundleIdentifier)
{
    // This configuration has a bundle name but no identifier. The channel is asked as usual, but
    // the removal is answered as not implemented and the key stays.
    HostFixture host(R"j({"CFBundleName": "Zelmora"})j");
    host.preferences.set("article.cache.x", "{}");
    host.launch();
    EXPECT_TRUE(
        host.call(kContentCache, "removeLegacyContentKeys", keysArgument({"article.cache.x"})).isNotImplemented());
    EXPECT_TRUE(host.preferences.get("article.cache.x").has_value());
}

TEST(AppDelegate, WritesRacingTheRemovalAreKept)
{
    HostFixture host;
    EncodableList legacy;
    host.preferences.update([&legacy](PreferencesBatch &batch) {
        for (int i = 0; i < 20; ++i) {
            const std::string key = "article.cache." + std::to_string(i);
            batch.set(key, "{}");
            legacy.emplace_back(key);
        }
    });
    host.launch();
    // App's writes from another thread while the removal runs on the pool.
    std::thread writer([&host] {
        for (int i = 0; i < 30; ++i)
            host.preferences.set("reading_progress_" + std::to_string(i), i);
    });
    // Runs against the writer thread. A removal that read the whole store, dropped keys and wrote
    // its copy back would lose the values set in between.
    const MethodResponse response = host.call(kContentCache, "removeLegacyContentKeys", keysArgument(legacy));
    // Joined before the checks: the writer uses host, and all 30 values must be in before they are
    // counted.
    writer.join();
    EXPECT_EQ(response.value(), EncodableValue(true));
    // Read from the file after both sides are done, so memory and disk are held to the same
    // result: the 20 legacy keys gone, the 30 progress keys kept.
    PlatformPreferences reread(host.preferences.filePath());
    for (const PlatformPreferences *store : {&host.preferences, &reread}) {
        const std::vector<std::string> keys = store->keys();
        EXPECT_EQ(keys.size(), 30u);
        for (const std::string &key : keys)
            EXPECT_TRUE(key.starts_with("reading_progress_")) << key;
    }
}

TEST(AppDelegate, AnswersTheConfiguredGoogleClientId)
{
    // GIDClientID wins when it is usable text after trimming. A $(...) variable, the placeholder
    // name, a number or blank text sends the search on to CLIENT_ID. That one is trimmed as well,
    // " 456-def " giving "456-def", but is not tested for placeholders, so "$(X)" is answered as
    // it stands.
    const struct {
        const char *name;
        const char *info;
        const char *googleServiceInfo;
        EncodableValue expected;
    } rows[] = {
        {"trimmed", R"j({"GIDClientID": "  \n 123-abc.apps.googleusercontent.com\t\n"})j", nullptr,
            "123-abc.apps.googleusercontent.com"},
        {"unexpandedVariableFallsBack", R"j({"GIDClientID": "$(GID_CLIENT_ID)"})j", R"j({"CLIENT_ID": " 456-def "})j",
            "456-def"},
        {"placeholderFallsBack", R"j({"GIDClientID": "GOOGLE_IOS_CLIENT_ID"})j", R"j({"CLIENT_ID": "789"})j", "789"},
        {"notATextFallsBack", R"j({"GIDClientID": 12})j", R"j({"CLIENT_ID": "789"})j", "789"},
        {"noPlaceholderTestOnTheFallback", R"j({})j", R"j({"CLIENT_ID": "$(X)"})j", "$(X)"},
        {"neitherUsable", R"j({"GIDClientID": "$(GID_CLIENT_ID)"})j", R"j({"CLIENT_ID": "  "})j", EncodableValue()},
        {"fallbackNotAnObject", R"j({"GIDClientID": ""})j", R"j(["CLIENT_ID"])j", EncodableValue()},
        {"none", R"j({})j", nullptr, EncodableValue()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HostFixture host(row.info, row.googleServiceInfo);
        host.launch();
        const MethodResponse response = host.call(kGoogleConfig, "getGoogleClientId");
        // Having no client id is no error: the call succeeds with a null value.
        ASSERT_TRUE(response.isSuccess());
        EXPECT_EQ(response.value(), row.expected);
        EXPECT_TRUE(host.call(kGoogleConfig, "getClientId").isNotImplemented());
    }
}
