/*
 * Checks that removing a downloaded book clears all its traces on the device: the folder on disk,
 * the preference flag and the download state in the local database. The fixture connects a real
 * database and book service to a temporary folder, and a second test shows that an identifier
 * leading out of the books folder is refused before anything is deleted.
 */
#include "app/services/account/profile_book_removal.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<QString>> removalSupport(QString path)
{
    co_return path;
}

class ProfileBookRemovalTest : public testing::Test, public SessionStandIn {
protected:
    QString bookFile(const QString &id) const { return support.path() + u"/books/"_s + id + u"/segments/x.json"_s; }
    void putOnDisk(const QString &path)
    {
        // QFile does not create missing folders, so the path has to exist before the file is
        // opened.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    // Declared first because the members below build their paths from it; being destroyed last, it
    // removes the folder only after the database object is gone.
    QTemporaryDir support;
    BookLocalDb library {support.path() + u"/databases"_s, clock};
    BookService books {BookService::Context {{api, region, deviceIds, clock}, preferences, &tokens, nullptr,
        [path = support.path()] { return removalSupport(path); }}};
    ProfileBookRemoval removal {books, library, nullptr};
};

TEST_F(ProfileBookRemovalTest, DeletesTheFolderAndClearsTheFlagAndTheRow)
{
    BookModel book;
    book.id = u"abai"_s;
    book.title = u"Абай жолы"_s;
    book.isActive = true;
    book.isDownloaded = true;
    book.readingProgress = 0.7;
    runTask(clock, library.upsertBooks({book}));
    runTask(clock, preferences->setBool(u"book_downloaded_abai"_s, true));
    putOnDisk(bookFile(u"abai"_s));

    runTask(clock, removal.deleteDownloadedBook(book));
    EXPECT_FALSE(QFileInfo::exists(support.path() + u"/books/abai"_s));
    EXPECT_EQ(preferences->getBool(u"book_downloaded_abai"_s), false);
    const QList<BookModel> rows = runTask(clock, library.getBooks());
    // The row itself stays in the library; only its download state is cleared and its progress
    // goes from 0.7 back to 0.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].isDownloaded);
    EXPECT_EQ(rows[0].readingProgress, 0.0);
}

TEST_F(ProfileBookRemovalTest, ARefusedIdentifierDeletesNothing)
{
    // "../x" would name a folder beside the books folder.
    const QString outside = support.path() + u"/x/segments/x.json"_s;
    // Joined to the books folder, the identifier "../x" resolves to this file's folder, so its
    // survival shows that the path was not followed.
    putOnDisk(outside);
    BookModel book;
    book.id = u"../x"_s;
    try {
        runTask(clock, removal.deleteDownloadedBook(book));
        // Returning without an exception has to count as a failure, since the catch block would
        // then be skipped.
        ADD_FAILURE() << "the identifier should be refused";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Кітапты өшіру мүмкін болмады: Кітап идентификаторы жарамсыз."_s);
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(preferences->getBool(u"book_downloaded_../x"_s));
}

} // namespace
