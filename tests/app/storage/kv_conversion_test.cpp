/*
 * Runs one list of typed writes and reads against MemoryStore and IndexedDbStore through the
 * KvStore interface, so both have to convert alike. Writes and removals are coroutines driven by
 * runTask, while reads are plain calls that answer nullopt for an absent key or a value that does
 * not convert. The box cases also reopen the same path, to see what reached the disk, and take the
 * folder away, to see what a failed write answers.
 */
#include "app/storage/indexed_db_store.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The memory store and the box keep values as written and convert on read.
void expectConversions(KvStore &store, Clock &clock)
{
    runTask(clock, store.setString(QStringLiteral("text42"), QStringLiteral("42")));
    runTask(clock, store.setInt(QStringLiteral("int3"), 3));
    runTask(clock, store.setString(QStringLiteral("word"), QStringLiteral("abc")));
    runTask(clock, store.setString(QStringLiteral("text2.5"), QStringLiteral("2.5")));
    runTask(clock, store.setBool(QStringLiteral("flag"), true));
    runTask(clock, store.setDouble(QStringLiteral("half"), 0.5));
    runTask(clock, store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("b")}));

    EXPECT_EQ(store.getInt(QStringLiteral("text42")), 42);
    // Numbers are not taken for booleans: neither the text "42" nor the integer 3 below reads as
    // true.
    EXPECT_EQ(store.getBool(QStringLiteral("text42")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("text42")), 42.0);
    EXPECT_EQ(store.getDouble(QStringLiteral("int3")), 3.0);
    EXPECT_EQ(store.getString(QStringLiteral("int3")), QStringLiteral("3"));
    EXPECT_EQ(store.getBool(QStringLiteral("int3")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("text2.5")), 2.5);
    // A fraction is not cut down to an integer: "2.5" reads as the double 2.5 but gives no int,
    // not 2.
    EXPECT_EQ(store.getInt(QStringLiteral("text2.5")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(store.getString(QStringLiteral("flag")), QStringLiteral("true"));
    EXPECT_EQ(store.getDouble(QStringLiteral("half")), 0.5);
    EXPECT_EQ(store.getString(QStringLiteral("half")), QStringLiteral("0.5"));
    EXPECT_EQ(store.getStringList(QStringLiteral("list")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(store.getString(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("absent")), std::nullopt);

    EXPECT_TRUE(runTask(clock, store.remove(QStringLiteral("text42"))));
    EXPECT_EQ(store.getString(QStringLiteral("text42")), std::nullopt);
    // The key list has to agree with the reads after a removal, and the other keys must stay.
    EXPECT_FALSE(store.getKeys().contains(QStringLiteral("text42")));
    EXPECT_TRUE(store.getKeys().contains(QStringLiteral("int3")));
}

} // namespace

TEST(KvConversions, MemoryStoreConvertsOnRead)
{
    FakeClock clock;
    MemoryStore store;
    expectConversions(store, clock);
}

TEST(KvConversions, DoublesReadAsTextInTheirShortestForm)
{
    FakeClock clock;
    MemoryStore store;
    // 2.675 has no exact binary form, yet reads as typed and not as 2.67499…; a third needs
    // sixteen digits. The double 3.0 keeps its ".0", whereas the integer 3 reads as "3".
    const struct {
        double value;
        const char *text;
    } rows[] = {{0.1, "0.1"}, {2.675, "2.675"}, {-0.3, "-0.3"}, {1.0 / 3, "0.3333333333333333"}, {3.0, "3.0"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        runTask(clock, store.setDouble(QStringLiteral("d"), row.value));
        EXPECT_EQ(store.getString(QStringLiteral("d")), QString::fromLatin1(row.text));
        // An exact comparison: reading as text must not cost the stored number any precision.
        EXPECT_EQ(store.getDouble(QStringLiteral("d")), row.value);
    }
}

TEST(KvConversions, BoxConvertsOnReadAndKeepsValuesAcrossRuns)
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app_cache.json"));
    {
        // The inner scope destroys the first store before the second opens the same path, so the
        // values below can only come from the file.
        IndexedDbStore store(path);
        expectConversions(store, clock);
    }
    IndexedDbStore reopened(path);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("int3")), 3.0);
    // Still "3" and not "3.0", so an integer stays distinct from a double across the reopening.
    EXPECT_EQ(reopened.getString(QStringLiteral("int3")), QStringLiteral("3"));
}

TEST(KvConversions, BoxAnswersFalseWhenItCannotWrite)
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("box"));
    IndexedDbStore store(folder + QStringLiteral("/app_cache.json"));
    // The folder does not exist before this write, so the store has to make it; the removal below
    // relies on that.
    ASSERT_TRUE(runTask(clock, store.setString(QStringLiteral("kept"), QStringLiteral("v"))));
    // A file where the box's folder was: nothing can be written any more.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file under the folder's name makes every path below it fail, even for a user whom
    // file permissions would not stop.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(runTask(clock, store.setString(QStringLiteral("other"), QStringLiteral("w"))));
    EXPECT_FALSE(runTask(clock, store.remove(QStringLiteral("kept"))));
    // A removal that could not be written must not take effect in memory either, so the old value
    // still reads.
    EXPECT_EQ(store.getString(QStringLiteral("kept")), QStringLiteral("v"));
}
