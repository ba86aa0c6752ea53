/*
 * Runs the article export end to end: a column of labels goes in, and real PDF and PNG files come
 * out in a Downloads folder under a temporary home. The fixture joins the reading progress, the
 * bar actions, the gallery service and the exporter; progress holds the article and the exporting
 * flag that keeps two exports apart. A test opens an article, sets a column, runs the export on
 * the fake clock and then checks message, files, log and flag. The PDFs are read back with the
 * poppler command line tools, so those must be installed.
 */
#include "app/controllers/articles/article_reader_bar_actions.h"
#include "app/controllers/articles/article_reading_progress.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/widgets/articles/article_content_export.h"
#include "tests/support/fake_article_reader_sinks.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSentence = u"Абай Құнанбайұлы қазақ әдебиетінің негізін қалаушы."_s;

// Returns an empty string when the program is missing, takes longer than 30 seconds or exits with
// an error, so callers treat empty output as failure.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A reader with its column, exporting into a Downloads folder of its own.
class ArticleContentExportTest : public testing::Test {
protected:
    // Points HOME and the config folder into the temporary directory, so that exports never reach
    // the real Downloads. The fixture's members are already constructed at this time, so only
    // paths looked up later see the change.
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = m_root.path() + u"/home"_s;
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the saved values are put back for the
        // tests that run afterwards.
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // Loading may leave work in the event queue; it is run here so that the article is settled
    // before an export starts.
    void open(ArticleModel article)
    {
        progress.articleLoaded(std::move(article), {}, {});
        runPendingEvents();
    }
    // `count` paragraphs of text, laid out at the width.
    void fillColumn(int count, const QString &text, int width = 400)
    {
        // The layout is installed on the shared column, which can hold one only, so call this once
        // per test.
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(16, 16, 16, 16);
        for (int i = 0; i < count; ++i) {
            auto *label = new QLabel(text, &column);
            label->setWordWrap(true);
            label->setFont(QFont(u"Noto Sans"_s, 14));
            layout->addWidget(label);
        }
        // The labels wrap, so the height depends on the width and is asked from the layout instead
        // of being fixed.
        column.resize(width, layout->totalHeightForWidth(width));
        // The column is never shown, so no show event would place the labels; activating the
        // layout does it now.
        layout->activate();
    }
    // An empty optional means that the export did not take place and has nothing to tell the
    // reader, which differs from an outcome with an error.
    std::optional<ArticleContentExport::Outcome> exportPdf() { return runTask(clock, exporter.exportPdf()); }
    std::optional<ArticleContentExport::Outcome> savePictures()
    {
        return runTask(clock, exporter.saveArticleScreenshot());
    }
    // Sorted by name, so a test can compare the whole folder with one list.
    QStringList downloads() const { return QDir(home + u"/Downloads"_s).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString home;
    // This time in milliseconds reappears in the picture file names.
    FakeClock clock {1767225600123};
    // One log serves both sets of sinks, so whatever progress and the actions report ends up in
    // the same place.
    std::shared_ptr<ArticleSinkLog> log = std::make_shared<ArticleSinkLog>();
    FakeClipboard clipboard;
    FakeFileOpener opener;
    GalleryExportService gallery {clock};
    // Progress is declared before the actions and the exporter, which are both built on it, and so
    // it is destroyed after them.
    ArticleReadingProgress progress {
        clock, fakeArticleReaderSinks(log), ArticleScrollPositionStore(std::make_shared<ScriptedKvStore>())};
    ArticleReaderBarActions actions {progress, fakeArticleReaderSinks(log), clipboard, u"https://zelmora.kz"_s};
    ArticleContentExport exporter {progress, actions, gallery, opener, [this] { return clock.nowUtcMs(); }};
    QWidget column;
};

TEST_F(ArticleContentExportTest, APdfHasOneA4PagePerSliceAndKeepsItsTextAsText)
{
    open(ArticleModel {.id = u"a1"_s, .title = u"Абай жолы"_s});
    fillColumn(60, kSentence);
    exporter.setColumn(&column);
    exporter.setPixelRatio(2);
    // Rows are counted in device pixels, so the ratio passed here must match the one set on the
    // exporter.
    const int rows = ArticleContentExport::totalRows(column, 2);
    const int slice = ArticleContentExport::pageSliceRows(column, 2);
    EXPECT_EQ(slice, 1131); // round(400 x 2 x 1.414)

    const std::optional<ArticleContentExport::Outcome> outcome = exportPdf();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->isError) << outcome->message.toStdString();
    const QString path = home + u"/Downloads/Абай жолы.pdf"_s; // the title in its own letters
    EXPECT_EQ(outcome->message, u"PDF етіп шығару\n"_s + path);
    EXPECT_EQ(opener.opened, QStringList {path});
    EXPECT_FALSE(progress.isExporting());

    const QString info = runTool(u"pdfinfo"_s, {path});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo (poppler-utils) is needed";
    // A started slice takes a whole page: with slices of 1131 rows, 3393 rows fill exactly 3 pages
    // and 3394 need a fourth.
    const int pages = static_cast<int>(std::ceil(double(rows) / slice));
    EXPECT_GT(pages, 2);
    // The line break after the number keeps a count such as 3 from matching 30.
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+%1\\n"_s.arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(u"595 x 842 pts (A4)"_s)) << info.toStdString();
    // Reads page 2 alone and writes to standard output. Finding the sentence there shows that
    // later pages also carry text and not a picture of it.
    const QString text = runTool(u"pdftotext"_s, {u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, path, u"-"_s});
    // Wrapped lines come back with breaks inside the sentence; simplified() turns these into
    // single spaces before the search.
    EXPECT_TRUE(text.simplified().contains(kSentence)) << text.toStdString();

    ASSERT_EQ(log->events.size(), 1);
    // The reading event and the logged action must both name the PDF as the share target.
    EXPECT_EQ(log->events[0].metadata["shareTarget"], "pdf");
    EXPECT_EQ(log->actions[0].reason, u"share_export_pdf"_s);
}

TEST_F(ArticleContentExportTest, AZazePdfKeepsTheZazeWords)
{
    open(ArticleModel {.id = u"a1"_s, .title = u"Kitap"_s});
    // The expected word comes from the converter itself, so the test does not depend on how a
    // particular letter is converted.
    const QString word = Kz2ZazeService::kz2zaze(u"кітап"_s);
    fillColumn(3, word + u' ' + Kz2ZazeService::kz2zaze(u"оқу"_s));
    exporter.setColumn(&column);
    ASSERT_FALSE(exportPdf()->isError);
    const QString text = runTool(u"pdftotext"_s, {home + u"/Downloads/Kitap.pdf"_s, u"-"_s});
    // Extraction may give the letters' contextual presentation forms.
    EXPECT_TRUE(text.normalized(QString::NormalizationForm_KC).contains(word.normalized(QString::NormalizationForm_KC)))
        << text.toStdString();
}

TEST_F(ArticleContentExportTest, PicturesAreCutIntoPartsOf8000Rows)
{
    // Exactly 8000 rows still make one file without a part suffix. One row more gives two files of
    // 8000 and 1 rows, both numbered. The slash in the id becomes an underscore in the names.
    const struct {
        const char *name;
        int height;
        QStringList files;
        QList<int> rows;
        const char *message;
    } rows[] = {
        {"exactly8000", 8000, {u"article_a_b_1767225600123.png"_s}, {8000},
            "Мақаланың толық скриншоты Downloads қалтасына сақталды"},
        {"8001", 8001, {u"article_a_b_1767225600123_part1.png"_s, u"article_a_b_1767225600123_part2.png"_s}, {8000, 1},
            "Мақаланың толық скриншоты 2 бөлік болып Downloads қалтасына сақталды"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Files and logged actions of the pass before are removed, since the folder listing and
        // the action count are compared exactly.
        QDir(home + u"/Downloads"_s).removeRecursively();
        log->actions.clear();
        open(ArticleModel {.id = u"a/b"_s, .title = u"T"_s});
        QWidget tall;
        // A narrow widget keeps the tall pictures small in memory. No pixel ratio is set in this
        // test, and one widget pixel gives one picture row.
        tall.resize(40, row.height);
        exporter.setColumn(&tall);
        const std::optional<ArticleContentExport::Outcome> outcome = savePictures();
        ASSERT_TRUE(outcome.has_value());
        const QString last = home + u"/Downloads/"_s + row.files.last();
        // The message names only the last file written, even when there are several parts.
        EXPECT_EQ(outcome->message, QString::fromUtf8(row.message) + u'\n' + last);
        EXPECT_EQ(downloads(), row.files);
        for (int i = 0; i < row.files.size(); ++i)
            EXPECT_EQ(QImage(home + u"/Downloads/"_s + row.files[i]).height(), row.rows[i]);
        ASSERT_EQ(log->actions.size(), 1);
        // One action is logged for the whole export, with the number of parts in it, not one
        // action per file.
        EXPECT_EQ(log->actions[0].metadata["parts"], row.files.size());
        EXPECT_EQ(log->actions[0].metadata["shareTarget"], "screenshot");
    }
}

TEST_F(ArticleContentExportTest, ASecondPdfExportWhileOneRunsIsRefused)
{
    open(ArticleModel {.id = u"a1"_s, .title = u"Абай"_s});
    fillColumn(2, kSentence);
    exporter.setColumn(&column);
    // The coroutine runs to its first suspension right here and then waits, as nothing drives it
    // yet. That holds the exporting flag up while the next calls are tried.
    QCoro::Task<std::optional<ArticleContentExport::Outcome>> first = exporter.exportPdf();
    EXPECT_TRUE(progress.isExporting());
    EXPECT_EQ(runTask(clock, exporter.exportPdf()), std::nullopt);
    // The flag covers both kinds of export, so a picture export is refused during a PDF as well.
    EXPECT_EQ(runTask(clock, exporter.saveArticleScreenshot()), std::nullopt);
    // Driving the first task to its end shows that the refused calls did not disturb it.
    EXPECT_FALSE(runTask(clock, std::move(first))->isError);
    EXPECT_EQ(downloads(), QStringList {u"Абай.pdf"_s});
    EXPECT_FALSE(progress.isExporting());
}

TEST_F(ArticleContentExportTest, ASecondPictureExportDuringOneDoesNothing)
{
    open(ArticleModel {.id = u"a1"_s});
    fillColumn(2, kSentence);
    exporter.setColumn(&column);
    // Left suspended in the same way, this time with the picture export holding the flag.
    QCoro::Task<std::optional<ArticleContentExport::Outcome>> first = exporter.saveArticleScreenshot();
    EXPECT_TRUE(progress.isExporting());
    EXPECT_EQ(runTask(clock, exporter.saveArticleScreenshot()), std::nullopt);
    EXPECT_FALSE(runTask(clock, std::move(first))->isError);
    // One file shows that the second call wrote nothing.
    EXPECT_EQ(downloads().size(), 1);
    EXPECT_FALSE(progress.isExporting());
}

TEST_F(ArticleContentExportTest, FailuresEndInOneMessage)
{
    // Without an article the PDF export ends silently with no outcome, whereas the picture export
    // below explains itself.
    EXPECT_EQ(exportPdf(), std::nullopt); // no article
    EXPECT_EQ(savePictures()->message, u"Сақтауға мақала табылмады"_s);
    open(ArticleModel {.id = u"a1"_s});
    // Now there is an article but no column was ever set, so both kinds fail while reading the
    // content, each with its own sentence.
    EXPECT_EQ(exportPdf()->message, u"PDF сақтау қатесі: Exception: Бет мазмұны оқылмады"_s);
    EXPECT_EQ(savePictures()->message, u"Сақтау қатесі: Exception: Мақала мазмұны дайын емес"_s);
    EXPECT_FALSE(progress.isExporting());

    // Every Downloads candidate is a file, so no folder can be made.
    for (const QString &blocked : {u"Downloads"_s, u"downloads"_s, u"Desktop"_s, u"Documents"_s}) {
        // A plain file under the name of a folder stops that folder from being created, and this
        // works whatever rights the test runs with.
        QFile file(home + u'/' + blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fillColumn(1, kSentence);
    exporter.setColumn(&column);
    const std::optional<ArticleContentExport::Outcome> refused = savePictures();
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->isError);
    // The gallery service's own last error is appended, so the message gives the cause as well as
    // the fact.
    EXPECT_EQ(refused->message,
        u"Сақтау қатесі: Exception: Downloads қалтасына сақтау сәтсіз: "_s + gallery.lastError().value_or(u"?"_s));
    // A failed save is not logged as a share.
    EXPECT_TRUE(log->actions.isEmpty());
}

TEST(ArticleContentExportNames, FollowTheTitleAndTheId)
{
    // Path and reserved characters become underscores one by one, and a leading "../" disappears:
    // the colon, both quotes and the question mark give "Абай_ _жолы__". Letters of any script
    // stay. A title with nothing usable left, a blank one or no article at all falls back to
    // "Maqala".
    const struct {
        const char *name;
        std::optional<ArticleModel> article;
        QString pdf;
    } rows[] = {
        {"twoCyrillicWords", ArticleModel {.title = u"Абай жолы"_s}, u"Абай жолы"_s},
        {"zaze", ArticleModel {.title = u"ئاباي جولى"_s}, u"ئاباي جولى"_s},
        {"latinUnchanged", ArticleModel {.title = u"Abai 1_-x y"_s}, u"Abai 1_-x y"_s},
        {"pathAndReserved", ArticleModel {.title = u"../Абай: \"жолы\"?"_s}, u"Абай_ _жолы__"_s},
        {"onlyUnsafe", ArticleModel {.title = u"?:*<>|/"_s}, u"Maqala"_s},
        {"blank", ArticleModel {.title = u"   "_s}, u"Maqala"_s},
        {"none", std::nullopt, u"Maqala"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleContentExport::pdfBaseName(row.article), row.pdf);
    }
    // The part suffix appears only when a part number is given, and a missing article puts
    // "article" in the place of the id.
    EXPECT_EQ(
        ArticleContentExport::pictureBaseName(ArticleModel {.id = u"a/b"_s}, 5, std::nullopt), u"article_a_b_5"_s);
    EXPECT_EQ(ArticleContentExport::pictureBaseName(std::nullopt, 5, 2), u"article_article_5_part2"_s);
}

} // namespace

// Interrupts a two-part picture export from inside, through the clock callback that is called
// while the first part is named. In one pass the content disappears, in the other the callback
// throws; in both the exporting flag must be down afterwards, or no later export could start.
TEST_F(ArticleContentExportTest, AnExportCutShortSaysSoAndEveryEndClearsTheFlag)
{
    open(ArticleModel {.id = u"a1"_s});
    // Two parts; the content is rebuilt, or the clock fails, while the first one is named.
    for (const bool rebuild : {true, false}) {
        SCOPED_TRACE(rebuild);
        // Allocated without an owner because the callback may delete it in the middle of the
        // export.
        auto *tall = new QWidget;
        // 500 rows above the limit of one part, so a second part is still to be cut when the
        // callback runs.
        tall->resize(400, ArticleContentExport::kMaxPartRows + 500);
        // The callback captures the widget by reference and deletes it without clearing the
        // pointer, so it is good for one call per pass.
        ArticleContentExport cutShort {progress, actions, gallery, opener, [&]() -> qint64 {
                                           if (!rebuild)
                                               throw std::runtime_error("clock");
                                           delete tall;
                                           return clock.nowUtcMs();
                                       }};
        cutShort.setColumn(tall);
        if (rebuild) {
            const std::optional<ArticleContentExport::Outcome> outcome
                = runTask(clock, cutShort.saveArticleScreenshot());
            ASSERT_TRUE(outcome);
            EXPECT_TRUE(outcome->isError);
            // The exporter notices that the column is gone and reports content that is not ready,
            // instead of painting a deleted widget.
            EXPECT_EQ(outcome->message, u"Сақтау қатесі: Exception: Мақала мазмұны дайын емес"_s);
        } else {
            // An exception from the clock is not turned into an outcome; it travels out through
            // the task to the caller.
            EXPECT_THROW(runTask(clock, cutShort.saveArticleScreenshot()), std::runtime_error);
            // In this pass the callback threw before its own delete, so the widget is still alive
            // and is freed here.
            delete tall;
        }
        EXPECT_FALSE(progress.isExporting());
    }
}
