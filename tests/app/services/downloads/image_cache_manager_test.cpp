/*
 * Fills a temporary image_cache folder with files of chosen size and age, then checks what
 * ImageCacheManager counts, deletes and reports. Ages are set against the fake clock, which the
 * cache also uses to judge expiry. Cleaning has two steps that the tests take apart: expired files
 * go first, and the oldest of the rest follow only if the cache is still over its cap.
 */
#include "app/services/downloads/image_cache_manager.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class ImageCacheManagerTest : public testing::Test {
protected:
    ImageCacheManager cache {{clock, [this]() -> QCoro::Task<std::optional<QString>> {
                                  if (!hasSupport)
                                      co_return std::nullopt;
                                  co_return support.path();
                              }}};

    QString folder() const { return support.path() + u"/image_cache"_s; }

    // A sparse file of that size, last changed `age` before the fake clock's now.
    void addFile(const QString &path, qint64 size, std::chrono::seconds age)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size));
        const QDateTime changed
            = QDateTime::fromMSecsSinceEpoch(clock.nowUtcMs() - std::chrono::milliseconds(age).count(), Qt::UTC);
        // Has to come after the resize, which would otherwise set the modification time to the
        // real present.
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    }

    void addCacheFile(const QString &name, qint64 size, std::chrono::seconds age)
    {
        addFile(folder() + u'/' + name, size, age);
    }

    QStringList names() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    FakeClock clock;
    QTemporaryDir support;
    bool hasSupport = true;
};

TEST_F(ImageCacheManagerTest, TheCapIsKeptByDeletingTheOldestFiles)
{
    run(cache.initialize());
    // Ten files of 20 MiB, the first the oldest: exactly the cap.
    for (int index = 0; index < 10; ++index)
        addCacheFile(u"f%1.jpg"_s.arg(index), 20 * kMiB, std::chrono::hours(10 - index));
    // Neither a subfolder nor a link counts or is deleted.
    addCacheFile(u"nested/big.jpg"_s, 50 * kMiB, 30 * std::chrono::hours(24));
    addFile(support.path() + u"/elsewhere.jpg"_s, 50 * kMiB, 30 * std::chrono::hours(24));
    ASSERT_TRUE(QFile::link(support.path() + u"/elsewhere.jpg"_s, folder() + u"/link.jpg"_s));
    // Ten times 20 MiB is the whole sum, so the 50 MiB in the subfolder and the 50 MiB behind the
    // link are left out.
    ASSERT_EQ(run(cache.getCacheSize()), ImageCacheManager::kMaxCacheBytes);

    run(cache.checkAndCleanCache());
    // Exactly at the cap is not over it, so nothing goes.
    EXPECT_EQ(run(cache.getCacheFileCount()), 10);

    addCacheFile(u"newest.jpg"_s, 1, 0s);
    run(cache.checkAndCleanCache());

    // One byte over the cap starts the cleaning, which goes on down to the lower target. Without
    // f0 and f1 160 MiB and one byte remain; f2 goes too, which leaves 140 MiB and one byte.
    EXPECT_EQ(names(),
        (QStringList {u"f3.jpg"_s, u"f4.jpg"_s, u"f5.jpg"_s, u"f6.jpg"_s, u"f7.jpg"_s, u"f8.jpg"_s, u"f9.jpg"_s,
            u"link.jpg"_s, u"nested"_s, u"newest.jpg"_s}));
    EXPECT_LE(run(cache.getCacheSize()), ImageCacheManager::kCleanTargetBytes);
    EXPECT_TRUE(QFile::exists(folder() + u"/nested/big.jpg"_s));
    // Deleting through the link would have removed this file, which is 30 days old.
    EXPECT_TRUE(QFile::exists(support.path() + u"/elsewhere.jpg"_s));
}

TEST_F(ImageCacheManagerTest, ExpiredFilesGoFirst)
{
    run(cache.initialize());
    addCacheFile(u"week.jpg"_s, 10, 7 * std::chrono::hours(24));
    addCacheFile(u"weekAndASecond.jpg"_s, 10, 7 * std::chrono::hours(24) + 1s);
    // A file of exactly seven days stays; one second more makes it expired.
    run(cache.cleanExpiredCache());
    EXPECT_EQ(names(), QStringList {u"week.jpg"_s});

    // When the expired files bring the cache under the cap, nothing else goes.
    addCacheFile(u"old.jpg"_s, 100 * kMiB, 8 * std::chrono::hours(24));
    addCacheFile(u"recent.jpg"_s, 100 * kMiB + 1, std::chrono::hours(1));
    // The total is 200 MiB and 11 bytes, over the cap. Dropping the expired old.jpg leaves 100 MiB
    // and 11 bytes, so week.jpg stays although it is now the oldest.
    run(cache.checkAndCleanCache());
    EXPECT_EQ(names(), (QStringList {u"recent.jpg"_s, u"week.jpg"_s}));
}

TEST_F(ImageCacheManagerTest, StatisticsAndClearing)
{
    for (int index = 0; index < 10; ++index)
        addCacheFile(u"f%1.png"_s.arg(index), 10 * kMiB, 1s);
    addCacheFile(u"nested/kept.png"_s, 1, 1s);

    const std::optional<ImageCacheStats> stats = run(cache.getCacheStats());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->totalSize, 104'857'600);
    // The unit is 1024 × 1024 bytes: 104,857,600 bytes give 100.00, which is 50.0 percent of
    // 200.00.
    EXPECT_EQ(stats->totalSizeMB, u"100.00"_s);
    EXPECT_EQ(stats->fileCount, 10);
    EXPECT_EQ(stats->maxSizeMB, u"200.00"_s);
    EXPECT_EQ(stats->usagePercentage, u"50.0"_s);
    EXPECT_EQ(stats->cacheDirectory, folder());
    EXPECT_EQ(stats->expirationDays, 7);

    run(cache.clearAllCache());
    EXPECT_EQ(names(), QStringList {u"nested"_s});
    EXPECT_EQ(run(cache.getCacheSize()), 0);
}

// Without a folder the counts are 0, the statistics are empty and the cleaning calls do nothing;
// only getCacheDirectory() throws, as it has no path to give.
TEST_F(ImageCacheManagerTest, WithoutASupportFolderNothingIsThere)
{
    hasSupport = false;
    EXPECT_EQ(run(cache.getCacheStats()), std::nullopt);
    EXPECT_EQ(run(cache.getCacheSize()), 0);
    EXPECT_EQ(run(cache.getCacheFileCount()), 0);
    run(cache.checkAndCleanCache());
    run(cache.clearAllCache());
    EXPECT_THROW(run(cache.getCacheDirectory()), std::runtime_error);

    // The next use tries again.
    hasSupport = true;
    EXPECT_EQ(run(cache.getCacheDirectory()), folder());
    // No test helper has made this folder, so the call above created it.
    EXPECT_TRUE(QFileInfo(folder()).isDir());
}

} // namespace
