/*
 * Opens HiveLocalStore in temporary folders and checks the box path, the lock file beside it and
 * how a failed opening is reported. The lock cases compete for the flock from a second descriptor
 * in the same process, which works because an flock belongs to the open file description and not
 * to the process. The later cases check which errors isLockError takes for a lock that is held and
 * which it leaves alone.
 */
#include "app/storage/hive_local_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A lock file whose lock another holder keeps, as a run that hung or died with the file behind would.
class HeldLock {
public:
    explicit HeldLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(m_fd, 0);
        // LOCK_NB makes an already held lock fail at once instead of hanging the test.
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    // Closing the descriptor releases the flock, so the lock lasts as long as this object.
    ~HeldLock() { ::close(m_fd); }

private:
    int m_fd;
};

} // namespace

TEST(HiveLocalStore, OpensTheBoxInItsFolder)
{
    QTemporaryDir dir;
    FakeClock clock;
    // Only the name of a subfolder: the test does not make it, so create has to.
    const QString folder = dir.filePath(QStringLiteral("Documents"));
    std::shared_ptr<HiveLocalStore> store = runTask(clock, HiveLocalStore::create(folder));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->boxPath(), folder + QStringLiteral("/local_store_v1.box"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/local_store_v1.lock")));
}

TEST(HiveLocalStore, AStaleLockIsRemovedAndTheSecondOpeningSucceeds)
{
    QTemporaryDir dir;
    FakeClock clock;
    // Still held while the store opens. An flock stays with the inode, so once the name is
    // unlinked a new file at the same path can be locked.
    HeldLock stale(dir.filePath(QStringLiteral("local_store_v1.lock")));
    std::shared_ptr<HiveLocalStore> store = runTask(clock, HiveLocalStore::create(dir.path()));
    EXPECT_NE(store, nullptr);
}

TEST(HiveLocalStore, AnOpenBoxKeepsItsLockAgainstASecondHolder)
{
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<HiveLocalStore> first = runTask(clock, HiveLocalStore::create(dir.path()));
    // Without O_CREAT this fails if the store left no lock file.
    const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("local_store_v1.lock"))).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

TEST(HiveLocalStore, AnErrorNamingNoLockIsPassedOnWithoutRetry)
{
    QTemporaryDir dir;
    FakeClock clock;
    // A file where the folder should be: the folder cannot be made.
    const QString blocked = dir.filePath(QStringLiteral("Documents"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        runTask(clock, HiveLocalStore::create(blocked));
        // FAIL returns from the test, so a box that opens is reported here and never reaches the
        // catch.
        FAIL() << "opened a box inside a file";
    } catch (const HiveLocalStore::FileSystemError &error) {
        EXPECT_FALSE(HiveLocalStore::isLockError(error)) << error.what();
    }
}

TEST(HiveLocalStore, RecognisesLockErrorsByTheirMessage)
{
    struct Row {
        const char *message;
        bool fileSystem;
        bool lockError;
    };
    // The second row lacks the word "lock" and has capital letters, so it must be recognised by
    // its other text.
    const Row rows[] = {
        {"Lock failed on /d/local_store_v1.lock", true, true},
        {"open: Resource Temporarily Unavailable (errno=11)", true, true},
        {"cannot open /d/local_store_v1.box: Permission denied", true, false},
        {"lock failed", false, false}, // only file-system errors count
    };
    for (const Row &row : rows) {
        // The flag picks the exception type: much the same words count as a lock error in the
        // first row and not in the last.
        const bool lockError = row.fileSystem
            ? HiveLocalStore::isLockError(HiveLocalStore::FileSystemError(row.message))
            : HiveLocalStore::isLockError(std::runtime_error(row.message));
        EXPECT_EQ(lockError, row.lockError) << row.message;
    }
}
