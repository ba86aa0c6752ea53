/*
 * Checks which folder the databases go to and what happens when the wanted one cannot be had.
 * Starting the service makes a databases folder inside the support folder, or falls back to the
 * working directory, and the choice is kept in static state that outlives the service. Tests that
 * start a service therefore reset it when they are done. The last test checks the path lookups
 * themselves.
 */
#include "app/services/books/book_local_db.h"
#include "app/storage/db_service.h"
#include "app/storage/storage_paths.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

DbService::SupportPath supportAt(std::optional<QString> folder)
{
    return [folder]() -> QCoro::Task<std::optional<QString>> { co_return folder; };
}

DbService::SupportPath failingSupport()
{
    return []() -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("no support folder");
        // Not reached, but it makes the lambda a coroutine, so the exception comes out when the
        // task is awaited and not from the call itself.
        co_return std::nullopt;
    };
}

} // namespace

TEST(DbService, MakesTheDatabasesFolderTheDriversAndNeverFails)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocked/databases")));
    QDir().mkpath(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
    const struct {
        const char *name;
        DbService::SupportPath support;
        QString folder;
    } rows[] = {
        {"support folder", supportAt(dir.filePath(QStringLiteral("support"))),
            dir.filePath(QStringLiteral("support/databases"))},
        {"no support folder", supportAt(std::nullopt), QDir::currentPath()},
        {"lookup fails", failingSupport(), QDir::currentPath()},
        {"folder cannot be made", supportAt(dir.filePath(QStringLiteral("blocked"))), QDir::currentPath()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The folder is static: without the reset, a row could be judged on what the row before it
        // left.
        DbService::resetDatabasesFolder();
        FakeClock clock;
        DbService service(row.support);
        EXPECT_NO_THROW(runTask(clock, service.init()));
        EXPECT_EQ(DbService::databasesFolder(), row.folder);
        EXPECT_TRUE(QFileInfo(row.folder).isDir());
    }
    DbService::resetDatabasesFolder();
}

// The library's database falls back to the driver's folder when its own cannot be made.
TEST(DbService, TheBookLibraryFallsBackToTheDriversFolder)
{
    QTemporaryDir dir;
    FakeClock clock;
    DbService service(supportAt(dir.filePath(QStringLiteral("support"))));
    runTask(clock, service.init());
    // A path below a regular file cannot be created, so the library's own folder is sure to fail.
    QFile blocker(dir.filePath(QStringLiteral("notAFolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    {
        // The block ends the library's life before its file is looked for and the folder is reset.
        BookLocalDb library(blocker.fileName() + QStringLiteral("/databases"), clock);
        runTask(clock, library.database(), {.outsideWorkPending = [&library] { return library.isBusy(); }});
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("support/databases/books_offline.db"))));
    DbService::resetDatabasesFolder();
}

TEST(StoragePaths, AnswerTheSupportAndDocumentsFolders)
{
    FakeClock clock;
    const std::optional<QString> support = runTask(clock, getSupportPathOrNull());
    const std::optional<QString> documents = runTask(clock, getDocumentsPathOrNull());
    ASSERT_TRUE(support && documents);
    EXPECT_TRUE(QFileInfo(*support).isDir()); // made when missing
    EXPECT_TRUE(QDir::isAbsolutePath(*documents));
    // The canonical home is used, since a home reached through a link would not match the start of
    // the path.
    EXPECT_TRUE(support->startsWith(QFileInfo(QDir::homePath()).canonicalFilePath()));
    EXPECT_EQ(*documents, *support + QStringLiteral("/documents")) << "the program's own, not the person's Documents";
    EXPECT_TRUE(QFileInfo(*documents).isDir());
}
