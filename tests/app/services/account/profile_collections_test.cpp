/*
 * Checks which books count as downloaded, how reading progress becomes a label, and how dates are
 * printed. The fixture puts a real BookLocalDb and BookService over one temporary directory, so
 * rows written through the library and files created under the same root meet in the collecting
 * call. The label and date tests need no fixture and call the static functions directly.
 */
#include "app/services/account/profile_collections.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// The path is a by-value parameter, so it is copied into the coroutine frame and outlives the
// caller's argument.
QCoro::Task<std::optional<QString>> supportFolder(QString path)
{
    co_return path;
}

BookModel book(const QString &id, const QString &title, bool downloaded, qint64 percent = 0)
{
    BookModel model;
    model.id = id;
    model.title = title;
    model.isDownloaded = downloaded;
    model.progressPercentage = percent;
    model.isActive = true;
    return model;
}

class ProfileCollectionsTest : public testing::Test, public SessionStandIn {
protected:
    // The folder must match the one BookService derives from its support path, or the book counts
    // as absent. A failed ASSERT_TRUE leaves this helper only; the calling test runs on.
    void putContentOnDisk(const QString &id)
    {
        const QString folder = support.path() + u"/books/"_s + id + u"/segments"_s;
        QDir().mkpath(folder);
        QFile file(folder + u"/book_segments.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    // Must stay declared before library and books, whose initializers read its path. Destruction
    // runs in reverse, so the directory goes last.
    QTemporaryDir support;
    BookLocalDb library {support.path() + u"/databases"_s, clock};
    BookService books {BookService::Context {{api, region, deviceIds, clock}, preferences, &tokens, nullptr,
        [path = support.path()] { return supportFolder(path); }}};
};

TEST_F(ProfileCollectionsTest, ListsOnlyBooksOnDiskByProgressThenTitle)
{
    // The tie at 40 tests the title order: "ара" must precede "Бал", though plain code-point order
    // puts the capital first.
    runTask(clock,
        library.upsertBooks({book(u"missing"_s, u"Жоқ"_s, true, 90), book(u"notFlagged"_s, u"Белгісіз"_s, false, 80),
            book(u"bal"_s, u"Бал"_s, true, 40), book(u"ara"_s, u"ара"_s, true, 40),
            book(u"half"_s, u"Жарты"_s, true)}));
    for (const QString &id : {u"notFlagged"_s, u"bal"_s, u"ara"_s, u"half"_s})
        putContentOnDisk(id);
    runTask(clock, preferences->setDouble(u"reading_progress_half"_s, 0.5));

    const QList<BookModel> listed = runTask(clock, ProfileCollections::collectDownloadedReadingBooks(library, books));
    QStringList ids;
    for (const BookModel &entry : listed)
        ids.append(entry.id);
    // "missing" is flagged downloaded but has no content on disk.
    EXPECT_EQ(ids, (QStringList {u"half"_s, u"ara"_s, u"bal"_s}));
    // Stops the test before the indexing below if the list is short.
    ASSERT_EQ(listed.size(), 3);
    EXPECT_DOUBLE_EQ(listed[0].readingProgress, 0.5);
    EXPECT_DOUBLE_EQ(listed[1].readingProgress, 0.4); // no stored progress: the percentage stands in
    EXPECT_EQ(ProfileCollections::buildBookProgressLabel(listed[1]), u"40% оқылды"_s);
}

TEST(ProfileCollections, ProgressLabelsRoundToWholePercents)
{
    // The product is rounded, not cut: 0.996 gives 99.6 and so 100, while 0.004 gives 0.4 and so
    // 0.
    const struct {
        const char *name;
        double progress;
        qint64 percentage;
        int percent;
        QString label;
    } rows[] = {
        {"percentageStandsIn", 0.0, 40, 40, u"40% оқылды"_s},
        {"almostDone", 0.996, 0, 100, u"Аяқталды"_s},
        {"barelyStarted", 0.004, 0, 0, u"Жаңа басталды"_s},
        {"notANumber", std::nan(""), 0, 0, u"Жаңа басталды"_s},
        {"aboveOneClamps", 3.0, 0, 100, u"Аяқталды"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BookModel model = book(u"b"_s, u"Б"_s, true, row.percentage);
        model.readingProgress = row.progress;
        EXPECT_EQ(ProfileCollections::resolveBookProgressPercent(model), row.percent);
        EXPECT_EQ(ProfileCollections::buildBookProgressLabel(model), row.label);
    }
}

TEST(ProfileCollections, DatesAreShownInLocalTime)
{
    const QByteArray saved = qgetenv("TZ");
    // qgetenv returns an empty array for both an unset and an empty variable, so this flag is
    // needed to restore the right one.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "XYZ-5"); // 5 h east of UTC; POSIX counts west as positive
    // Makes the C library read the changed TZ.
    tzset();
    const QDateTime time(QDate(2025, 3, 7), QTime(9, 5), Qt::UTC);
    EXPECT_EQ(ProfileCollections::formatDateTime(time), u"2025-03-07 14:05"_s);
    // 12:00 UTC is 17:00 here, so the day stays the same; the year is not padded to four digits.
    EXPECT_EQ(ProfileCollections::formatDate(QDateTime(QDate(987, 1, 2), QTime(12, 0), Qt::UTC)), u"987-01-02"_s);
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace
