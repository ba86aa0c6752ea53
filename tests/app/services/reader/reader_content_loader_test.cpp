#include "app/services/reader/reader_content_loader.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kGoodDocument = R"([{"type":"paragraph","index":0,"text":"Сәлем"}])";

// A book folder in a scratch support folder and a download that writes what the test scripts.
struct LoaderFixture {
    QTemporaryDir support;
    FakeClock clock;
    QList<QByteArray> downloads; // the bodies the next downloads write; an empty one fails
    int downloadCount = 0;
    QList<bool> statusChanges;
    int recorded = 0;
    bool open = true;
    QString failure = u"Желі жоқ"_s; // what a failed download throws

    QString folder(const QString &bookId) const { return support.path() + u"/books/"_s + bookId; }
    QString documentPath(const QString &bookId) const { return folder(bookId) + ReaderContentLoader::kDocumentPath; }

    void writeDocument(const QString &bookId, const QByteArray &bytes) const
    {
        QDir().mkpath(folder(bookId) + u"/segments"_s);
        QFile file(documentPath(bookId));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    ReaderContentLoader loader()
    {
        return ReaderContentLoader({
            [this](QString bookId) -> QCoro::Task<std::optional<QString>> { co_return folder(bookId); },
            [this](BookModel book) -> QCoro::Task<> {
                const QString bookId = book.id;
                ++downloadCount;
                const QByteArray body = downloads.isEmpty() ? QByteArray() : downloads.takeFirst();
                if (body.isEmpty())
                    throw UserError(failure);
                writeDocument(bookId, body);
                co_return;
            },
            [this](QString, bool downloaded) -> QCoro::Task<> {
                statusChanges.append(downloaded);
                co_return;
            },
            [this](QString, QString) -> QCoro::Task<> {
                ++recorded;
                co_return;
            },
        });
    }

    ReaderContent load(ReaderContentLoader &loader, const QString &bookId)
    {
        return runTask(clock, loader.load(BookModel {.id = bookId, .title = {}}, [this] { return open; }));
    }
};

QByteArray oversized()
{
    return QByteArray(47185921, ' ');
}

} // namespace

TEST(ReaderContentLoader, DownloadsAMissingDocumentAndRecordsTheBookAsDownloaded)
{
    LoaderFixture fixture;
    fixture.downloads = {kGoodDocument};
    ReaderContentLoader loader = fixture.loader();
    const ReaderContent content = fixture.load(loader, u"b1"_s);
    EXPECT_EQ(content.outcome, ReaderContent::Outcome::Loaded);
    EXPECT_EQ(content.document.segments.size(), 1);
    EXPECT_EQ(content.bookDirectoryPath, fixture.folder(u"b1"_s));
    EXPECT_TRUE(QDir(fixture.folder(u"b1"_s) + u"/images"_s).exists());
    EXPECT_EQ(fixture.downloadCount, 1);
    EXPECT_EQ(fixture.recorded, 1);
}

TEST(ReaderContentLoader, AFailedDownloadGivesAnEmptyBookAndTheErrorForTheBar)
{
    LoaderFixture fixture;
    ReaderContentLoader loader = fixture.loader();
    const ReaderContent content = fixture.load(loader, u"b1"_s);
    EXPECT_EQ(content.outcome, ReaderContent::Outcome::Failed);
    EXPECT_EQ(content.error, u"Желі жоқ"_s);
    EXPECT_TRUE(content.document.segments.isEmpty());

    // The service's retry failure reaches the bar in Kazakh.
    fixture.failure = u"قايتا سىناپ كورىڭىز 3 次: 所有下载尝试都失败"_s;
    ReaderContentLoader again = fixture.loader();
    EXPECT_EQ(fixture.load(again, u"b1"_s).error, u"Жүктеу 3 рет сәтсіз аяқталды: Жүктеудің барлық әрекеті сәтсіз аяқталды"_s);
}

TEST(ReaderContentLoader, ABadBookIdFailsAndCreatesNothing)
{
    LoaderFixture fixture;
    ReaderContentLoader loader = fixture.loader();
    const ReaderContent content = fixture.load(loader, u"../etc"_s);
    EXPECT_EQ(content.outcome, ReaderContent::Outcome::Failed);
    EXPECT_EQ(content.error, u"Кітап идентификаторы жарамсыз."_s);
    EXPECT_FALSE(QDir(fixture.support.path() + u"/books"_s).exists());
    EXPECT_EQ(fixture.downloadCount, 0);
}

TEST(ReaderContentLoader, ABrokenDocumentIsReplacedOnceThenShownAsTheErrorParagraph)
{
    const struct {
        const char *name;
        QByteArray stored;
        QByteArray replacement;
        QString ending;
    } rows[] = {
        {"tooLarge", oversized(), oversized(), u"Кітап көлемі жарамсыз."_s},
        {"noSegments", R"({"items":[]})", R"({"items":[]})", u"Кітап файлында бөлімдер тізімі жоқ"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LoaderFixture fixture;
        fixture.writeDocument(u"b1"_s, row.stored);
        fixture.downloads = {row.replacement, kGoodDocument};
        ReaderContentLoader loader = fixture.loader();
        const ReaderContent content = fixture.load(loader, u"b1"_s);
        EXPECT_EQ(content.outcome, ReaderContent::Outcome::Broken);
        ASSERT_EQ(content.document.segments.size(), 1);
        const Segment &paragraph = content.document.segments.first();
        EXPECT_EQ(paragraph.type(), u"paragraph"_s);
        EXPECT_EQ(paragraph.index(), 0);
        EXPECT_EQ(paragraph.text(), u"Кітапты ашу мүмкін болмады.\n\n"_s + row.ending);
        EXPECT_EQ(fixture.downloadCount, 1); // no third download
        EXPECT_EQ(fixture.statusChanges, QList<bool> {false});
        EXPECT_FALSE(QFile::exists(fixture.documentPath(u"b1"_s) + ReaderContentLoader::kAsideSuffix));
    }
}

TEST(ReaderContentLoader, AGoodReplacementOfABrokenDocumentLoadsAndTheRetryStaysSpent)
{
    LoaderFixture fixture;
    fixture.writeDocument(u"b1"_s, "[{");
    fixture.downloads = {kGoodDocument, kGoodDocument};
    ReaderContentLoader loader = fixture.loader();
    EXPECT_EQ(fixture.load(loader, u"b1"_s).outcome, ReaderContent::Outcome::Loaded);
    EXPECT_TRUE(loader.brokenFileRetryUsed());
    EXPECT_FALSE(QFile::exists(fixture.documentPath(u"b1"_s) + ReaderContentLoader::kAsideSuffix));

    fixture.writeDocument(u"b1"_s, "[{");
    EXPECT_EQ(fixture.load(loader, u"b1"_s).outcome, ReaderContent::Outcome::Broken);
    EXPECT_EQ(fixture.downloadCount, 1);
}

TEST(ReaderContentLoader, AFailedReloadPutsTheOldDocumentBack)
{
    LoaderFixture fixture;
    const QByteArray old = R"({"items":[]})";
    fixture.writeDocument(u"b1"_s, old);
    ReaderContentLoader loader = fixture.loader();
    const ReaderContent content = fixture.load(loader, u"b1"_s);
    EXPECT_EQ(content.outcome, ReaderContent::Outcome::Failed);
    QFile file(fixture.documentPath(u"b1"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(fixture.statusChanges, (QList<bool> {false, true}));
}

TEST(ReaderContentLoader, AScreenClosedDuringTheLoadKeepsTheFileAndGetsNothing)
{
    LoaderFixture fixture;
    fixture.writeDocument(u"b1"_s, kGoodDocument);
    fixture.open = false;
    ReaderContentLoader loader = fixture.loader();
    EXPECT_EQ(fixture.load(loader, u"b1"_s).outcome, ReaderContent::Outcome::Abandoned);
    EXPECT_TRUE(QFile::exists(fixture.documentPath(u"b1"_s)));
}
