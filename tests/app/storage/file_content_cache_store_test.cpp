/*
 * Checks the store that keeps cached texts in one file per key and leaves other values to the
 * shared preferences. A second store opened over the same folder stands for the next run and must
 * read back what the first one wrote. Copies left in the preferences are moved to files when a
 * store opens, and the host is then asked over a method channel to remove them. When the cache
 * folder cannot be used, the caller gets the plain preferences store back.
 */
#include "app/storage/content_cache_setup.h"
#include "app/storage/file_content_cache_store.h"
#include "app/storage/shared_prefs_store.h"
#include "engine/method_channel.h"
#include "engine/platform_preferences.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty bytes as an empty file, so this compares
// contents and does not prove that a file exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this helper alone and the calling test runs on; the macro also
// needs the function to return void.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A preferences file and a cache folder that outlive one store; a new store over them is the next run.
struct ContentCacheTest : testing::Test {
    FakeClock clock;
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("content_cache_v1"));
    // Uses dir, and preferences below uses this, so the order of the members matters.
    PlatformPreferences platform {dir.filePath(QStringLiteral("preferences.json"))};
    std::shared_ptr<SharedPrefsStore> preferences = std::make_shared<SharedPrefsStore>(platform);

    std::shared_ptr<FileContentCacheStore> open(FileContentCacheStore::RemoveLegacy removeLegacy = {})
    {
        // With the default removeLegacy nobody is asked to delete old copies from the preferences.
        return runTask(clock, FileContentCacheStore::create(folder, removeLegacy, preferences));
    }
};

// Starts the second write before waiting for the first, so both are under way on one key. The key
// is taken by value, as a reference could dangle once the coroutine suspends; the store is a plain
// pointer and must live until both writes end.
QCoro::Task<std::pair<bool, bool>> twoWritesBackToBack(FileContentCacheStore *store, QString key)
{
    auto first = store->setString(key, QStringLiteral("first"));
    auto second = store->setString(key, QStringLiteral("second"));
    const bool a = co_await std::move(first);
    const bool b = co_await std::move(second);
    co_return std::make_pair(a, b);
}

} // namespace

TEST(FileContentCacheKeys, PrefixesDecide)
{
    // The key must begin with a prefix, not just contain it, so xcached_books fails. The final dot
    // belongs to some prefixes: article.cache.12 is cached and article.cache is not, while
    // cached_books counts on its own.
    const struct {
        const char *key;
        bool cached;
    } rows[] = {{"cached_books", true}, {"cached_books_kk", true}, {"article.cache.12", true}, {"article.cache", false},
        {"offline.home_snapshot.kk", true}, {"offline.home_preview.kk", true}, {"offline.bookshelf_snapshot.u1", true},
        {"media.catalog.snapshot.x", true}, {"media.uploaded_videos.u1", true}, {"device_id", false},
        {"xcached_books", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(FileContentCacheStore::isFileContentCacheKey(QString::fromLatin1(row.key)), row.cached);
    }
}

TEST_F(ContentCacheTest, ValuesGoToFilesNamedByTheEncodedKeyAndLoadBack)
{
    // The key holds characters that need encoding in a file name: the space becomes %20, the ü its
    // two UTF-8 bytes %C3%BC, and the slash %2F, so that it cannot point into a subfolder.
    const QString key = QStringLiteral("article.cache.my article/ü");
    const QString value = QStringLiteral("{\"title\":\"Қазақ\"}");
    auto store = open();
    EXPECT_TRUE(runTask(clock, store->setString(key, value)));
    const QString path = store->file(key);
    EXPECT_EQ(path, folder + QStringLiteral("/article.cache.my%20article%2F%C3%BC.json"));
    EXPECT_EQ(fileBytes(path), value.toUtf8()); // the bytes as they are, no wrapping
    // A copy in the preferences would look like a legacy value to the next run.
    EXPECT_FALSE(platform.get(key.toStdString()).has_value());
    EXPECT_TRUE(store->getKeys().contains(key));

    auto reopened = open();
    EXPECT_EQ(reopened->getString(key), value);
}

TEST_F(ContentCacheTest, ValuesLoadBackExactlyAsWritten)
{
    // The values are ones that a text conversion could easily change. The empty one must come back
    // as a present value, since nullopt would not compare equal to it. The big one is one
    // character past the limit and starts with a byte-order mark, so the handling of long values
    // has to keep the mark as well.
    const struct {
        const char *key;
        QString value;
    } rows[] = {
        {"cached_books.bom", QStringLiteral("\uFEFF[1]")}, // a leading byte-order mark is part of the value
        {"cached_books.empty", QString()},
        {"cached_books.nul", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")},
        {"cached_books.big",
            QString(FileContentCacheStore::kForegroundConversionLimit + 1, QChar(u'x')).replace(0, 1, QChar(0xFEFF))},
    };
    auto store = open();
    for (const auto &row : rows)
        ASSERT_TRUE(runTask(clock, store->setString(QString::fromLatin1(row.key), row.value))) << row.key;
    auto reopened = open();
    for (const auto &row : rows)
        EXPECT_EQ(reopened->getString(QString::fromLatin1(row.key)), row.value) << row.key;
}

TEST_F(ContentCacheTest, ValuesAroundTheConversionLimitRoundTrip)
{
    // Values shared with the caller: a queued operation destroyed twice would free them under the caller.
    const QString atLimit(FileContentCacheStore::kForegroundConversionLimit, QChar(u'a'));
    // One character more than the limit is the shortest text on its far side, so the two values
    // test both sides of the boundary.
    const QString pastLimit(FileContentCacheStore::kForegroundConversionLimit + 1, QChar(u'b'));
    auto store = open();
    EXPECT_TRUE(runTask(clock, store->setString(QStringLiteral("cached_books.at"), atLimit)));
    EXPECT_TRUE(runTask(clock, store->setString(QStringLiteral("cached_books.past"), pastLimit)));
    // The text is plain ASCII, one UTF-8 byte for each character, so the file's size equals the
    // string's length.
    EXPECT_EQ(fileBytes(store->file(QStringLiteral("cached_books.past"))).size(), pastLimit.size());
    auto reopened = open();
    EXPECT_EQ(reopened->getString(QStringLiteral("cached_books.at")), atLimit);
    EXPECT_EQ(reopened->getString(QStringLiteral("cached_books.past")), pastLimit);
}

TEST_F(ContentCacheTest, TwoWritesBackToBackLeaveTheSecond)
{
    const QString key = QStringLiteral("offline.home_snapshot.kk");
    auto store = open();
    const auto [first, second] = runTask(clock, twoWritesBackToBack(store.get(), key));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(store->getString(key), QStringLiteral("second"));
    // The file must agree with the value in memory. If the writes could overtake each other,
    // "first" might land last and come back on the next run.
    EXPECT_EQ(fileBytes(store->file(key)), QByteArray("second"));
    // A leftover temporary file would mean a write that did not reach its rename.
    EXPECT_FALSE(QFile::exists(store->file(key) + QStringLiteral(".tmp")));
}

TEST_F(ContentCacheTest, OtherKindsAndOtherKeysStayInThePreferences)
{
    auto store = open();
    // The key is one that is cached, yet the number goes to the preferences: the kind of value
    // counts as well as the key.
    EXPECT_TRUE(runTask(clock, store->setInt(QStringLiteral("cached_books"), 7)));
    EXPECT_TRUE(runTask(clock, store->setString(QStringLiteral("device_id"), QStringLiteral("d"))));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    EXPECT_EQ(platform.get("cached_books"), PlatformPreferences::Value(7));
    EXPECT_EQ(store->getInt(QStringLiteral("cached_books")), 7);
    EXPECT_EQ(store->getString(QStringLiteral("device_id")), QStringLiteral("d"));
}

TEST_F(ContentCacheTest, ForeignFilesAreIgnoredAndLeftOnDisk)
{
    QDir().mkpath(folder);
    // The name has the right ending, but device_id is not a cache key, so the file must not be
    // loaded.
    writeBytes(folder + QStringLiteral("/device_id.json"), "\"x\"");
    // The bytes FF and FE cannot occur in valid UTF-8, so this file cannot be read as text.
    writeBytes(folder + QStringLiteral("/cached_books.broken.json"), QByteArray("\xff\xfe", 2));
    QDir().mkpath(folder + QStringLiteral("/cached_books.dir.json"));
    // A link named like a cache file is not followed: what it points at lies outside the cache.
    writeBytes(dir.filePath(QStringLiteral("outside.txt")), "secret");
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("outside.txt")), folder + QStringLiteral("/cached_books.link.json")));
    // Opened after the odd entries are in place, since existing files are taken in when a store
    // opens.
    auto store = open();
    EXPECT_EQ(store->getString(QStringLiteral("device_id")), std::nullopt);
    EXPECT_EQ(store->getString(QStringLiteral("cached_books.broken")), std::nullopt);
    EXPECT_EQ(store->getString(QStringLiteral("cached_books.dir")), std::nullopt);
    EXPECT_EQ(store->getString(QStringLiteral("cached_books.link")), std::nullopt);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/device_id.json")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/cached_books.broken.json")));
}

TEST_F(ContentCacheTest, RemoveDeletesTheFileAndAnyLegacyCopy)
{
    // Set before the store opens, so the value is moved to a file while the old copy stays in the
    // preferences. Removing must clear both, or the next run would bring the value back.
    ASSERT_TRUE(platform.set("article.cache.1", "legacy"));
    auto store = open();
    EXPECT_TRUE(runTask(clock, store->remove(QStringLiteral("article.cache.1"))));
    EXPECT_FALSE(QFile::exists(store->file(QStringLiteral("article.cache.1"))));
    EXPECT_FALSE(platform.get("article.cache.1").has_value());
    EXPECT_EQ(store->getString(QStringLiteral("article.cache.1")), std::nullopt);
}

TEST_F(ContentCacheTest, AFailedWriteIsReportedAndLaterWritesStillRun)
{
    const QString key = QStringLiteral("cached_books");
    auto store = open();
    runTask(clock, store->setString(key, QStringLiteral("old")));
    // The file has to go first, because a folder cannot be made where a file stands.
    QFile::remove(store->file(key));
    QDir().mkpath(store->file(key)); // a folder where the file should go: the rename fails
    EXPECT_THROW(runTask(clock, store->setString(key, QStringLiteral("new"))), std::runtime_error);
    // The store still answers with the last value whose write succeeded, although its file was
    // taken away above.
    EXPECT_EQ(store->getString(key), QStringLiteral("old"));
    // A failed write must not hold up those that come after it.
    EXPECT_TRUE(runTask(clock, store->setString(QStringLiteral("cached_books.2"), QStringLiteral("next"))));
    EXPECT_EQ(store->getString(QStringLiteral("cached_books.2")), QStringLiteral("next"));
}

TEST_F(ContentCacheTest, LegacyCopiesMoveToFilesAndTheHostIsAskedToRemoveThem)
{
    // A file from an earlier run wins over its legacy copy.
    {
        // The block ends the earlier store before the legacy copies are set, so they cannot affect
        // that run.
        auto earlier = open();
        runTask(clock, earlier->setString(QStringLiteral("article.cache.7"), QStringLiteral("from file")));
    }
    ASSERT_TRUE(platform.set("article.cache.7", "stale legacy"));
    ASSERT_TRUE(platform.set("offline.home_snapshot.kk", "legacy home"));
    ASSERT_TRUE(platform.set("cached_books", "legacy books"));
    ASSERT_TRUE(platform.set("device_id", "not a cache key"));

    // The host's end: removes what it was asked to from the shared file, and answers true.
    BinaryMessenger host;
    MethodChannel hostChannel(host, ContentCacheSetup::kChannel);
    QStringList asked;
    // A second view of the same preferences file, as a separate host would have.
    PlatformPreferences hostView(platform.filePath());
    hostChannel.setMethodCallHandler([&](const MethodCall &call, MethodResult result) {
        std::vector<std::string> keys;
        for (const EncodableValue &key : *call.arguments["keys"].getIf<EncodableList>()) {
            asked << QString::fromStdString(*key.getIf<std::string>());
            // cached_books is noted as asked for but kept on purpose. That it is still there at
            // the end shows that the deleting is left to the host.
            if (!key.getIf<std::string>()->starts_with("cached_books"))
                keys.push_back(*key.getIf<std::string>());
        }
        // Reloaded before removing, so that the host works on the file's present contents and not
        // on what it read when it was made.
        hostView.reload();
        hostView.removeKeys(keys);
        // Answers true for the expected method name alone; a call by another name would get false.
        result.success(call.method == "removeLegacyContentKeys");
    });

    // The legacy values and the handler must be in place by now, because moving the copies and
    // asking the host both happen within this call.
    const std::shared_ptr<KvStore> store = runTask(clock, withNativeContentCache(preferences, host.peer(), folder));

    // Sorted so that the comparison does not depend on the order of the keys in the call.
    asked.sort();
    EXPECT_EQ(asked,
        QStringList({QStringLiteral("article.cache.7"), QStringLiteral("cached_books"),
            QStringLiteral("offline.home_snapshot.kk")}));
    EXPECT_EQ(store->getString(QStringLiteral("article.cache.7")), QStringLiteral("from file"));
    EXPECT_EQ(store->getString(QStringLiteral("offline.home_snapshot.kk")), QStringLiteral("legacy home"));
    EXPECT_EQ(store->getString(QStringLiteral("cached_books")), QStringLiteral("legacy books"));
    // Reloaded after the host's removal: the legacy copies are gone from App's view of the store.
    EXPECT_FALSE(platform.get("offline.home_snapshot.kk").has_value());
    EXPECT_FALSE(platform.get("article.cache.7").has_value());
    EXPECT_TRUE(platform.get("cached_books").has_value());
    EXPECT_TRUE(platform.get("device_id").has_value());
}

TEST_F(ContentCacheTest, ARefusedLegacyRemovalLeavesTheCopies)
{
    ASSERT_TRUE(platform.set("offline.home_snapshot.kk", "legacy home"));
    BinaryMessenger host; // no handler: the call is not implemented
    const std::shared_ptr<KvStore> store = runTask(clock, withNativeContentCache(preferences, host.peer(), folder));
    // The move to a file does not depend on the host's answer: a refusal leaves a spare copy in
    // the preferences, and the value is served all the same.
    EXPECT_EQ(store->getString(QStringLiteral("offline.home_snapshot.kk")), QStringLiteral("legacy home"));
    EXPECT_TRUE(platform.get("offline.home_snapshot.kk").has_value());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/offline.home_snapshot.kk.json")));
}

TEST_F(ContentCacheTest, AnUnusableFolderFallsBackToThePreferences)
{
    writeBytes(folder, "a file where the folder should be");
    const std::shared_ptr<KvStore> store = runTask(clock, withNativeContentCache(preferences, std::nullopt, folder));
    // Compares pointers: the caller gets the very store it passed in, not a wrapper around it.
    EXPECT_EQ(store, preferences);
}

TEST_F(ContentCacheTest, WithoutASupportFolderThePreferencesServeAlone)
{
    // The data home lies under a file: the support folder cannot be made, and the cache must not go elsewhere.
    writeBytes(dir.filePath(QStringLiteral("blocked")), "x");
    // Kept so that it can be put back before the check, for the tests that run later in the same
    // process.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("blocked/share")).toLocal8Bit());
    // No folder is given, so it has to be worked out from the support path, which now lies under a
    // regular file.
    const std::shared_ptr<KvStore> store = runTask(clock, withNativeContentCache(preferences, std::nullopt));
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(store, preferences);
}
