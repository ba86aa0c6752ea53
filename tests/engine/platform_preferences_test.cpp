/*
 * Exercises the preferences store against real files in temporary folders. Values are set one by
 * one or in a batch, kept in memory and written to a JSON file under a key prefix that callers do
 * not see. To tell the file from the memory, the tests open a second store on the same path or
 * read the raw bytes. Failed writes, damaged files, entries of other programs and parallel writers
 * are covered too.
 */
#include "engine/platform_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

using Value = PlatformPreferences::Value;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which therefore has to return void. The
// bytes are on disk when this returns, because the file object closes itself.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PlatformPreferences, KeepsEveryKindInTheFileUnderThePrefix)
{
    QTemporaryDir dir;
    // The config folder does not exist yet, so the store has to create it on the first write.
    const QString path = dir.path() + "/config/preferences.json";
    // The integers include both ends of the signed 64-bit range. The empty text, false and the
    // empty list show that such values are not mistaken for missing ones.
    const struct {
        const char *key;
        Value value;
    } rows[] = {
        {"text", "Сәлем"},
        {"empty", ""},
        {"int", std::numeric_limits<std::int64_t>::min()},
        {"intMax", std::numeric_limits<std::int64_t>::max()},
        {"small", 5},
        {"flag", false},
        {"real", 120.0},
        {"list", Value::array({"a", "ә"})},
        {"emptyList", Value::array()},
    };
    {
        PlatformPreferences store(path);
        for (const auto &row : rows)
            EXPECT_TRUE(store.set(row.key, row.value)) << row.key;
    }
    // A new store on the same path has to take its values from the file, not from the first
    // store's memory.
    PlatformPreferences reread(path);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        const std::optional<Value> value = reread.get(row.key);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, row.value);
        EXPECT_EQ(value->type(), Value(row.value).type()); // 120.0 stays a double, 5 a signed integer
    }
    EXPECT_EQ(reread.keys().size(), std::size(rows));
    const Value file = Value::parse(readAll(path).toStdString());
    EXPECT_TRUE(file.contains("zelmora.text"));
    EXPECT_FALSE(file.contains("text"));
    // Written by renaming a finished temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path() + "/config").entryList(QDir::Files), QStringList {"preferences.json"});
}

TEST(PlatformPreferences, RefusesValuesItCannotKeep)
{
    QTemporaryDir dir;
    PlatformPreferences store(dir.path() + "/preferences.json");
    // NaN and infinity have no JSON form. In the broken text, C3 opens a two-byte UTF-8 sequence
    // but 28 cannot continue it. The unsigned maximum lies above the signed 64-bit range.
    const struct {
        const char *name;
        Value value;
    } rows[] = {
        {"null", nullptr},
        {"object", Value::object({{"a", 1}})},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"mixedList", Value::array({"a", 1})},
        {"brokenUtf8", std::string("\xC3\x28")},
        {"tooLargeUnsigned", std::numeric_limits<std::uint64_t>::max()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(store.set("key", row.value));
        EXPECT_FALSE(store.get("key").has_value());
    }
    EXPECT_FALSE(store.set(std::string("\xFF"), "value")); // a key that is no UTF-8
    // Refused values do not even create the file.
    EXPECT_FALSE(QFile::exists(store.filePath()));
}

TEST(PlatformPreferences, LeavesForeignEntriesAndKeepsMemoryWhenTheWriteFails)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    writeAll(path, R"({"NSWindow Frame": "0 0 800 600", "zelmora.kept": 1})");
    {
        PlatformPreferences store(path);
        // The entry without the prefix is not listed, and the prefix is cut from the one that is.
        EXPECT_EQ(store.keys(), std::vector<std::string> {"kept"});
        EXPECT_TRUE(store.set("added", true));
        EXPECT_EQ(store.snapshot(), Value::parse(R"({"added": true, "kept": 1})"));
    }
    // The store rewrote the file for the added key, and the foreign entry had to be carried over.
    EXPECT_EQ(Value::parse(readAll(path).toStdString())["NSWindow Frame"], "0 0 800 600");

    // A file where its folder should be: nothing can be written.
    writeAll(dir.path() + "/blocked", "x");
    PlatformPreferences blocked(dir.path() + "/blocked/preferences.json");
    EXPECT_FALSE(blocked.set("a", 1));
    // A value that could not be written is not kept in memory either, so memory does not run ahead
    // of the file. The batch below follows the same rule.
    EXPECT_FALSE(blocked.get("a").has_value());
    EXPECT_FALSE(blocked.update([](PreferencesBatch &batch) { batch.set("b", 2); }));
    EXPECT_TRUE(blocked.keys().empty());
}

TEST(PlatformPreferences, MovesAnUnreadableFileAsideAndStartsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    // The JSON breaks off after the comma, so it cannot be parsed.
    writeAll(path, "{\"zelmora.a\": 1,");
    PlatformPreferences store(path);
    EXPECT_TRUE(store.keys().empty());
    // The damaged bytes are kept unchanged beside the original path, which is then free for a new
    // file.
    EXPECT_EQ(readAll(path + ".bad"), QByteArray("{\"zelmora.a\": 1,"));
    EXPECT_TRUE(store.set("a", 2));
    EXPECT_EQ(PlatformPreferences(path).get("a"), Value(2));
}

TEST(PlatformPreferences, BatchIsWrittenOnceAndReloadReadsOtherWriters)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    PlatformPreferences store(path);
    ASSERT_TRUE(store.set("old", "x"));
    EXPECT_TRUE(store.update([](PreferencesBatch &batch) {
        batch.set("a", 1);
        batch.set("b", 2);
        batch.remove("old");
        // The batch already shows its own pending changes, before anything is written.
        EXPECT_EQ(batch.keys(), (std::vector<std::string> {"a", "b"}));
    }));
    EXPECT_EQ(PlatformPreferences(path).snapshot(), Value::parse(R"({"a": 1, "b": 2})"));

    // An unchanged batch does not touch the file.
    QFile::remove(path);
    // The file was deleted just before, so any write would bring it back. Removing an absent key
    // still counts as success.
    EXPECT_TRUE(store.update([](PreferencesBatch &batch) { batch.remove("absent"); }));
    EXPECT_FALSE(QFile::exists(path));

    writeAll(path, R"({"zelmora.fromElsewhere": "y"})");
    EXPECT_TRUE(store.reload());
    // Reloading replaces the memory instead of merging into it: a and b are gone.
    EXPECT_EQ(store.keys(), std::vector<std::string> {"fromElsewhere"});
}

TEST(PlatformPreferences, ConcurrentWritersLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/preferences.json";
    PlatformPreferences store(path);
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 4; ++thread)
        writers.emplace_back([&store, thread] {
            // Four threads with 25 keys each, from t0.0 to t3.24, give 100 distinct keys. An
            // update overwritten by another thread would leave fewer.
            for (int i = 0; i < 25; ++i)
                store.set(QStringLiteral("t%1.%2").arg(thread).arg(i).toStdString(), i);
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(store.keys().size(), 100u);
    // The file is counted too, since an older state written last would lose keys on disk only.
    EXPECT_EQ(PlatformPreferences(path).keys().size(), 100u);
}

TEST(PlatformPreferences, InstanceIsOneObjectInTheConfigFolder)
{
    EXPECT_EQ(&PlatformPreferences::instance(), &PlatformPreferences::instance());
    EXPECT_TRUE(PlatformPreferences::instance().filePath().endsWith("/preferences.json"));
    EXPECT_TRUE(PlatformPreferences::instance().filePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}
