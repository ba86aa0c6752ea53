#include "app/storage/indexed_db_store.h"
#include "app/storage/legacy_documents_move.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace legacy_documents_move_test {
namespace {

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // before the time is set, or the write at closing sets it again
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every file under the folder, relative to it, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.isDir()) {
            for (const QString &inner : filesUnder(entry.filePath()))
                files << entry.fileName() + u'/' + inner;
        } else {
            files << entry.fileName();
        }
    }
    files.sort();
    return files;
}

// The person's Documents as an earlier version left it, in a folder whose name has Cyrillic letters and a space.
struct EarlierLayout {
    QTemporaryDir home;
    QString documents = home.filePath(u"Менің құжаттарым"_s);
    QString program = home.filePath(u".local/share/Zelmora/documents"_s);

    EarlierLayout()
    {
        FakeClock clock;
        {
            IndexedDbStore cache(documents + u"/app_cache.box.json"_s);
            EXPECT_TRUE(runTask(clock, cache.setString(u"reader.place"_s, u"Абай жолы, 12-бет"_s)));
        }
        writeFile(documents + u"/local_store_v1.box"_s, "box");
        writeFile(documents + u"/local_store_v1.lock"_s, "");
        writeFile(documents + u"/VideoDub/tasks/source_1.mp4"_s, "video");
        writeFile(documents + u"/VideoDub/tasks/job_a/segments/0001.wav"_s, "wav");
        writeFile(documents + u"/VideoDub/dubbed_a.mp4"_s, "dubbed");
    }
};

const QDateTime kLongAgo = QDateTime::fromSecsSinceEpoch(1'600'000'000);

} // namespace

TEST(LegacyDocumentsMove, AnEarlierLayoutMovesAndIsReadAtItsNewPlace)
{
    EarlierLayout layout;
    const LegacyDocumentsMove::Outcome outcome = LegacyDocumentsMove::run(layout.documents, layout.program);
    EXPECT_EQ(outcome.moved, 3); // the box, the cache box, the tasks folder whole
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_FALSE(outcome.busy);
    // Only what was made for the person stays; the old lock goes with the box.
    EXPECT_EQ(filesUnder(layout.documents), QStringList {u"VideoDub/dubbed_a.mp4"_s});
    EXPECT_EQ(filesUnder(layout.program),
        (QStringList {u"VideoDub/tasks/job_a/segments/0001.wav"_s, u"VideoDub/tasks/source_1.mp4"_s,
            u"app_cache.box.json"_s, u"local_store_v1.box"_s}));
    EXPECT_EQ(readFile(layout.program + u"/VideoDub/tasks/source_1.mp4"_s), "video");
    EXPECT_EQ(readFile(layout.program + u"/local_store_v1.box"_s), "box");
    const IndexedDbStore cache(layout.program + u"/app_cache.box.json"_s);
    EXPECT_EQ(cache.getString(u"reader.place"_s), u"Абай жолы, 12-бет"_s);

    // The next start finds nothing more to move.
    const LegacyDocumentsMove::Outcome again = LegacyDocumentsMove::run(layout.documents, layout.program);
    EXPECT_EQ(again.moved + again.kept, 0);
}

TEST(LegacyDocumentsMove, NewerDataAtTheNewPlaceIsNeverOverwritten)
{
    EarlierLayout layout;
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    // Written by this version since: a newer cache box and a second job's workspace.
    writeFile(layout.program + u"/app_cache.box.json"_s, "{}", later);
    writeFile(layout.program + u"/VideoDub/tasks/job_b/manifest.json"_s, "b");
    // Older at the new place than at the old: the old one is the newer data.
    writeFile(layout.program + u"/local_store_v1.box"_s, "older box", kLongAgo);

    const LegacyDocumentsMove::Outcome outcome = LegacyDocumentsMove::run(layout.documents, layout.program);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(readFile(layout.program + u"/app_cache.box.json"_s), "{}");
    EXPECT_TRUE(QFile::exists(layout.documents + u"/app_cache.box.json"_s)) << "the older copy stays where it was";
    EXPECT_EQ(readFile(layout.program + u"/local_store_v1.box"_s), "box");
    // The tasks folder is there already: its files join it one by one.
    EXPECT_EQ(readFile(layout.program + u"/VideoDub/tasks/job_b/manifest.json"_s), "b");
    EXPECT_EQ(readFile(layout.program + u"/VideoDub/tasks/job_a/segments/0001.wav"_s), "wav");
    EXPECT_EQ(readFile(layout.program + u"/VideoDub/tasks/source_1.mp4"_s), "video");
    EXPECT_EQ(filesUnder(layout.documents), (QStringList {u"VideoDub/dubbed_a.mp4"_s, u"app_cache.box.json"_s}));
}

TEST(LegacyDocumentsMove, NothingMovesWhileAnEarlierVersionHoldsItsLock)
{
    EarlierLayout layout;
    const QStringList before = filesUnder(layout.documents);
    const int held = ::open(QFile::encodeName(layout.documents + u"/local_store_v1.lock"_s).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const LegacyDocumentsMove::Outcome outcome = LegacyDocumentsMove::run(layout.documents, layout.program);
    ::close(held);
    EXPECT_TRUE(outcome.busy);
    EXPECT_EQ(outcome.moved, 0);
    EXPECT_EQ(filesUnder(layout.documents), before);
}

// A move that cannot finish (a folder stands where the file would go) leaves the original whole where it was, on
// one file system and across two, and no part of a copy behind.
TEST(LegacyDocumentsMove, AMoveThatCannotFinishKeepsTheOriginal)
{
    QTemporaryDir shared(u"/dev/shm/legacy-documents-XXXXXX"_s);
    QTemporaryDir home;
    struct stat homeDevice { };
    struct stat sharedDevice { };
    const bool twoFileSystems = shared.isValid() && ::stat(QFile::encodeName(home.path()), &homeDevice) == 0
        && ::stat(QFile::encodeName(shared.path()), &sharedDevice) == 0 && homeDevice.st_dev != sharedDevice.st_dev;
    const struct {
        const char *name;
        QString documents;
    } rows[] = {{"one file system", home.filePath(u"Documents"_s)},
        {"two file systems", twoFileSystems ? shared.filePath(u"Documents"_s) : QString()}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.documents.isEmpty())
            continue; // no second file system here
        const QString program = home.filePath(QString::fromUtf8(row.name) + u"/program"_s);
        writeFile(row.documents + u"/local_store_v1.box"_s, "box");
        writeFile(row.documents + u"/app_cache.box.json"_s, "{\"a\":1}");
        ASSERT_TRUE(QDir().mkpath(program + u"/local_store_v1.box/in the way"_s));
        const QByteArray blocker = QFile::encodeName(program + u"/local_store_v1.box"_s);
        const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, blocker.constData(), times, 0), 0);

        const LegacyDocumentsMove::Outcome outcome = LegacyDocumentsMove::run(row.documents, program);
        EXPECT_EQ(outcome.moved, 1);
        EXPECT_EQ(outcome.kept, 1);
        EXPECT_EQ(readFile(row.documents + u"/local_store_v1.box"_s), "box");
        EXPECT_EQ(readFile(program + u"/app_cache.box.json"_s), "{\"a\":1}");
        EXPECT_FALSE(QFile::exists(row.documents + u"/app_cache.box.json"_s));
        EXPECT_EQ(filesUnder(program), QStringList {u"app_cache.box.json"_s});
        EXPECT_TRUE(QFileInfo(program + u"/local_store_v1.box/in the way"_s).isDir());
    }
}

} // namespace legacy_documents_move_test
