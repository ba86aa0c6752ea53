/*
 * Checks exporting a book to PDF and Word: cache keys, file names, who may export, where pictures
 * may be read from, margin input and where the result is saved. A fixture gives the controller
 * callbacks that read the fixture's fields at call time, so a test changes a field, runs the
 * export task on the fake clock and inspects the collected messages, dialog counts and files. Two
 * tests build their own controller instead, to destroy it in mid-export or to leave it without a
 * writable folder. The dialog model is tested directly, without a controller.
 */
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/controllers/book_editing/document_export_dialog_model.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/gallery_export_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Picture files that count every request and keep pictures in one folder.
class CountingImageFiles final : public BookImageFiles {
public:
    explicit CountingImageFiles(QString folder)
        : m_folder(std::move(folder))
    {
    }
    // Records the question before answering it, so a test can tell whether the picture source was
    // consulted at all.
    QCoro::Task<bool> isImageDownloaded(QString source) override
    {
        requests.append(source);
        co_return QFileInfo::exists(getLocalImagePath(source));
    }
    QString getLocalImagePath(const QString &source) override
    {
        return QDir(m_folder).filePath(QFileInfo(source).fileName());
    }
    QCoro::Task<QString> downloadImage(QString source) override
    {
        requests.append(source);
        throw std::runtime_error("offline");
        // Never reached, but it makes the function a coroutine, so the exception surfaces when the
        // task is awaited and not at the call.
        co_return QString();
    }
    // Shared by look-ups and downloads, in call order; an address that goes through both appears
    // twice.
    QStringList requests;

private:
    QString m_folder;
};

UserModel admin()
{
    UserModel user;
    user.id = u"u1"_s;
    user.roles = {u"Admin"_s};
    return user;
}

// Everything lives under one temporary directory: book for the book itself, images for the picture
// store, and cache and support for the controller.
struct Fixture {
    // The controller is declared before the book, segments and options that its callbacks read.
    // Attaching in the constructor body makes sure those fields exist by then.
    Fixture()
        : pdf(testPaths::source(u"."_s))
        , gallery(clock)
        , images(dir.filePath(u"images"_s))
        , controller({clock, pdf, gallery, dialogs, admin(), dir.filePath(u"cache"_s), dir.filePath(u"support"_s)})
    {
        // Both picture folders are made up front because QImage::save does not create missing
        // directories.
        QDir().mkpath(dir.filePath(u"book/images"_s));
        QDir().mkpath(dir.filePath(u"images"_s));
        controller.attach(BookExportController::Reader {
            .book = [this] { return book; },
            .segments = [this] { return segments; },
            .typography = [this] { return typography; },
            .useZaze = [this] { return useZaze; },
            .zazeTransform = [](const QString &text) { return text; },
            .imageFiles = [this]() -> BookImageFiles * { return &images; },
            .bookDirectory = [this] { return dir.filePath(u"book"_s); },
            .showOptionsDialog
            = [this](DocumentExportOptions, bool) -> QCoro::Task<std::optional<DocumentExportOptions>> {
                // Stands in for the user: the count shows whether the dialog was reached, and an
                // empty chosen plays a dismissed dialog.
                ++dialogsShown;
                co_return chosen;
            },
            .showMessage =
                [this](QString text, bool error) {
                    messages.append({text, error});
                },
            .changed = [] {},
            .context = []() -> QWidget * { return nullptr; },
        });
    }

    QString key(const BookPdfExportOptions &options) const { return controller.buildPdfExportCacheKey(options); }

    QTemporaryDir dir;
    FakeClock clock {1'700'000'000'000};
    BookPdfExportService pdf;
    GalleryExportService gallery;
    FakeFileDialogs dialogs;
    CountingImageFiles images;
    BookExportController controller;
    BookModel book {.id = u"b1"_s, .title = u"Ертегілер"_s};
    QList<Segment> segments {Segment(SegmentFields {.type = u"paragraph"_s, .index = 0, .text = u"Бір күні"_s})};
    std::pair<double, double> typography {18, 1.6};
    bool useZaze = false;
    // By default the dialog is confirmed with default options; reset it to simulate cancelling.
    std::optional<DocumentExportOptions> chosen = DocumentExportOptions {};
    int dialogsShown = 0;
    // Message text paired with its error flag, true for an error.
    QList<std::pair<QString, bool>> messages;
};

} // namespace

// The base key must be repeatable for unchanged input, and must differ once any one of the listed
// inputs changes.
TEST(BookExportController, TheCacheKeyFollowsEverythingThatChangesThePdf)
{
    Fixture f;
    const BookPdfExportOptions a4 = BookExportController::pdfOptionsFor({});
    const QString base = f.key(a4);
    EXPECT_EQ(base.size(), 40);
    EXPECT_EQ(f.key(a4), base);
    // Each row varies one input, either through the fixture or through the options, and leaves the
    // other as in the base case.
    const struct {
        const char *name;
        std::function<void(Fixture &)> change;
        BookPdfExportOptions options;
    } rows[] = {
        {"title", [](Fixture &fx) { fx.book.title = u"Басқа"_s; }, a4},
        {"edit", [](Fixture &fx) { fx.segments[0] = fx.segments[0].copyWith({.editedText = u"Түзету"_s}); }, a4},
        {"options", [](Fixture &) {}, BookExportController::pdfOptionsFor({.preset = BookPdfPagePreset::a5})},
        {"monochrome", [](Fixture &) {}, BookExportController::pdfOptionsFor({.monochrome = true})},
        {"fontSize", [](Fixture &fx) { fx.typography.first = 20; }, a4},
        {"script", [](Fixture &fx) { fx.useZaze = true; }, a4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh fixture per row keeps one row's change from leaking into the next.
        Fixture changed;
        row.change(changed);
        EXPECT_NE(changed.key(row.options), base);
    }
}

TEST(BookExportController, TheCacheKeyKnowsAPictureReplacedUnderItsOldAddress)
{
    Fixture f;
    // The picture store maps this address to images/a.png, the path that place writes to.
    f.segments.append(Segment(SegmentFields {.type = u"image"_s, .index = 1, .url = u"https://x.kz/a.png"_s}));
    // A failed ASSERT inside the lambda returns from the lambda and not from the test.
    const auto place = [&f](QSize size) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        ASSERT_TRUE(picture.save(f.dir.filePath(u"images/a.png"_s), "PNG"));
    };
    const BookPdfExportOptions a4 = BookExportController::pdfOptionsFor({});
    // Three states of one address are compared: no file, a 10x10 picture and a 30x20 one. The
    // segment itself stays the same, so a differing key must come from the file.
    const QString missing = f.key(a4);
    place(QSize(10, 10));
    const QString first = f.key(a4);
    EXPECT_NE(first, missing); // a picture that arrived since
    EXPECT_EQ(f.key(a4), first);
    place(QSize(30, 20)); // replaced in place: the same address, another file
    EXPECT_NE(f.key(a4), first);
}

// Forbidden characters and spaces are replaced one for one, without merging: in "Ертегілер: 1 / 2"
// the colon and space give two underscores, and the space, slash and space give three. A blank
// title falls back to "kitap".
TEST(BookExportController, FileNamesComeFromTheTitleAndPreset)
{
    const struct {
        QString title;
        BookPdfPagePreset preset;
        QString name;
    } rows[] = {
        {u"Ертегілер: 1 / 2"_s, BookPdfPagePreset::a5, u"Ертегілер__1___2_a5.pdf"_s},
        {u"   "_s, BookPdfPagePreset::a4, u"kitap_a4.pdf"_s},
        {u"a*b?\"c\" <d>|e\\f"_s, BookPdfPagePreset::format32, u"a_b__c___d__e_f_format32.pdf"_s},
    };
    for (const auto &row : rows) {
        const QString name = BookExportController::sanitizePdfFileName(row.title) + u'_'
            + DocumentExportOptions::presetSuffix(row.preset) + u".pdf"_s;
        EXPECT_EQ(name, row.name) << row.title.toStdString();
    }
}

// Goes through the refusals one after another on the same controller; none of them may open the
// options dialog.
TEST(BookExportController, ExportsOnlyForAdministratorsOutsideBulkModeAndWithContent)
{
    Fixture f;
    f.controller.setBulkDeleteMode(true);
    runTask(f.clock, f.controller.startBookPdfExport());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages.first(), std::pair(u"PDF шығару алдында көптік таңдау режимінен шығыңыз"_s, true));
    f.controller.setBulkDeleteMode(false);
    f.segments.clear();
    runTask(f.clock, f.controller.startBookPdfExport());
    EXPECT_EQ(f.messages.last(), std::pair(u"PDF шығару үшін кітап мазмұны жоқ"_s, true));
    // The segments are still empty here, yet no third message appears: a user who is not an
    // administrator is turned away silently, before the content check can report.
    f.controller.setUser(std::nullopt);
    runTask(f.clock, f.controller.startBookPdfExport());
    EXPECT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.dialogsShown, 0);
    EXPECT_FALSE(f.controller.isAdmin());
}

TEST(BookExportController, AnExportSavesIntoDownloadsAndRemembersTheOptions)
{
    Fixture f;
    // Values that differ from the defaults, so that the comparison below proves the dialog's
    // answer was remembered.
    f.chosen = DocumentExportOptions {.preset = BookPdfPagePreset::a5, .top = 1.5};
    EXPECT_TRUE(f.controller.isAdmin());
    runTask(f.clock, f.controller.startBookPdfExport());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_FALSE(f.messages.first().second) << f.messages.first().first.toStdString();
    EXPECT_TRUE(f.messages.first().first.startsWith(u"PDF сақталды: "_s));
    EXPECT_TRUE(f.messages.first().first.endsWith(u"Ертегілер_a5.pdf"_s)) << f.messages.first().first.toStdString();
    EXPECT_EQ(f.controller.documentExportOptions(), *f.chosen);
    // The busy flag has to be down once the task ends, or the export would look as if it were
    // still running.
    EXPECT_FALSE(f.controller.isExportingPdf());
    // A dismissed dialog starts nothing and keeps the remembered options.
    f.chosen.reset();
    runTask(f.clock, f.controller.startBookPdfExport());
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.controller.documentExportOptions().preset, BookPdfPagePreset::a5);
}

// The segment list is not empty, but its one paragraph is just spaces. The export therefore fails
// while gathering content, and its message differs from the one given for a book without segments.
TEST(BookExportController, ABookWithoutBlocksReportsNothingToExport)
{
    Fixture f;
    f.segments = {Segment(SegmentFields {.type = u"paragraph"_s, .index = 0, .text = u"  "_s})};
    runTask(f.clock, f.controller.exportBookToPdf({}));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages.first(), std::pair(u"PDF шығару қатесі: PDF-ке қосатын мазмұн табылмады"_s, true));
}

TEST(BookExportController, PicturesAreReadOnlyFromTheBookAndTheCache)
{
    Fixture f;
    // Writes a real 8x4 PNG, since the loader reports the dimensions as well as the bytes.
    const auto picture = [](const QString &path) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path;
    };
    const QString inBook = picture(f.dir.filePath(u"book/images/a.png"_s));
    QTemporaryDir elsewhere;
    const QString outside = picture(elsewhere.filePath(u"secret.png"_s));
    const QString cached = picture(f.dir.filePath(u"images/c.png"_s));

    const std::optional<BookExportImageAsset> own = runTask(f.clock, f.controller.loadExportImageAssetByPath(inBook));
    ASSERT_TRUE(own);
    EXPECT_EQ(QSize(own->width, own->height), QSize(8, 4));
    // These are the first four bytes of the PNG signature.
    EXPECT_TRUE(own->bytes.startsWith("\x89PNG"));
    // An absolute path outside the book is never read, nor handed to the downloader.
    EXPECT_FALSE(runTask(f.clock, f.controller.loadExportImageAssetByPath(outside)));
    EXPECT_TRUE(f.images.requests.isEmpty());
    // A web address is looked up in the picture folder; a failed download gives none.
    EXPECT_TRUE(runTask(f.clock, f.controller.loadExportImageAssetByPath(u"https://x.kz/p/c.png"_s)));
    EXPECT_FALSE(runTask(f.clock, f.controller.loadExportImageAssetByPath(u"https://x.kz/p/none.png"_s)));
    // The picture found on disk, c.png, leaves no entry, while none.png leaves two. The "offline"
    // exception from the download ends as an empty result and does not escape the loader.
    EXPECT_EQ(f.images.requests, QStringList({u"https://x.kz/p/none.png"_s, u"https://x.kz/p/none.png"_s}));
    Q_UNUSED(cached);
}

TEST(DocumentExportDialogModel, MarginsAreReadAndValidated)
{
    // Surrounding spaces are ignored and a comma counts as a decimal point; a second point or
    // empty text gives no value.
    EXPECT_EQ(DocumentExportOptions::parseMarginCm(u" 2,5 "_s), 2.5);
    EXPECT_EQ(DocumentExportOptions::parseMarginCm(u"2.5"_s), 2.5);
    EXPECT_EQ(DocumentExportOptions::parseMarginCm(u"2.5.1"_s), std::nullopt);
    EXPECT_EQ(DocumentExportOptions::parseMarginCm(u""_s), std::nullopt);
    // Formatting keeps at most two decimals and drops trailing zeros, so 1.004 becomes "1" while
    // 1.25 stays as it is.
    EXPECT_EQ(DocumentExportOptions::formatMarginCm(1.004), u"1"_s);
    EXPECT_EQ(DocumentExportOptions::formatMarginCm(1), u"1"_s);
    EXPECT_EQ(DocumentExportOptions::formatMarginCm(0.5), u"0.5"_s);
    EXPECT_EQ(DocumentExportOptions::formatMarginCm(1.25), u"1.25"_s);

    // The rows sit on both sides of the limits. On format32, odd margins of 5.5 + 5.5 = 11 cm pass
    // and 5.5 + 5.6 = 11.1 cm fail; on a5, 9.5 + 9.5 = 19 cm passes top and bottom and 10 + 9.5 =
    // 19.5 cm fails. A single margin of 10.5 cm is out of range whatever the sum.
    const struct {
        const char *name;
        BookPdfPagePreset preset;
        QString top, bottom, oddLeft, oddRight;
        QString error;
    } rows[] = {
        {"notANumber", BookPdfPagePreset::a4, u"2.5.1"_s, u"1"_s, u"1"_s, u"1"_s,
            u"Барлық margin мәнін санмен толтырыңыз"_s},
        {"oddTooWide", BookPdfPagePreset::format32, u"1"_s, u"1"_s, u"5.5"_s, u"5.6"_s,
            u"Тақ бет margin-дары тым үлкен"_s},
        {"oddAtTheLimit", BookPdfPagePreset::format32, u"1"_s, u"1"_s, u"5.5"_s, u"5.5"_s, {}},
        {"topBottomTooTall", BookPdfPagePreset::a5, u"10"_s, u"9.5"_s, u"1"_s, u"1"_s,
            u"Жоғарғы және төменгі margin тым үлкен"_s},
        {"topBottomAllowed", BookPdfPagePreset::a5, u"9.5"_s, u"9.5"_s, u"1"_s, u"1"_s, {}},
        {"outOfRange", BookPdfPagePreset::a4, u"10.5"_s, u"1"_s, u"1"_s, u"1"_s,
            u"Margin 0 мен 10 см аралығында болуы керек"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The margins that the rows don't set keep their uniform starting values, so they don't
        // cause an error of their own.
        DocumentExportDialogModel model(DocumentExportOptions::uniform(), false);
        model.setPreset(row.preset);
        model.setText(DocumentExportDialogModel::Top, row.top);
        model.setText(DocumentExportDialogModel::Bottom, row.bottom);
        model.setText(DocumentExportDialogModel::OddLeft, row.oddLeft);
        model.setText(DocumentExportDialogModel::OddRight, row.oddRight);
        const std::optional<DocumentExportOptions> confirmed = model.confirm();
        EXPECT_EQ(model.error(), row.error);
        // confirm yields options exactly when it leaves no error text.
        EXPECT_EQ(confirmed.has_value(), row.error.isEmpty());
        if (!row.error.isEmpty()) {
            model.setMonochrome(true); // changing the flag clears the message
            EXPECT_TRUE(model.error().isEmpty());
        }
    }
}

// With the right-to-left flag set, an untouched built-in set is offered with odd margins of 2 and
// 2.5 cm. A set that differs from it in any way tested here keeps its own numbers.
TEST(DocumentExportDialogModel, ABuiltInSetFollowsTheScriptACustomOneStays)
{
    DocumentExportDialogModel fromDefault(DocumentExportOptions::leftToRightDefault(), true);
    EXPECT_EQ(fromDefault.text(DocumentExportDialogModel::OddLeft), u"2"_s);
    EXPECT_EQ(fromDefault.text(DocumentExportDialogModel::OddRight), u"2.5"_s);
    EXPECT_EQ(fromDefault.direction(), Qt::RightToLeft);
    DocumentExportOptions custom;
    custom.oddLeft = 3.25;
    // Shown as "1" because the text fields use the two-decimal format, not because the margin was
    // replaced.
    custom.top = 1.004;
    DocumentExportDialogModel fromCustom(custom, true);
    EXPECT_EQ(fromCustom.text(DocumentExportDialogModel::OddLeft), u"3.25"_s);
    EXPECT_EQ(fromCustom.text(DocumentExportDialogModel::Top), u"1"_s);
    DocumentExportOptions monochromeDefault;
    monochromeDefault.monochrome = true; // not built-in: offered unchanged
    EXPECT_EQ(DocumentExportDialogModel(monochromeDefault, true).text(DocumentExportDialogModel::OddLeft), u"2.5"_s);
}

// The controller is destroyed between the start and the end of its export. The file must still be
// written, while the message callback must stay silent because the reader is gone.
TEST(BookExportController, AReaderClosedDuringTheExportStillGetsItsFile)
{
    Fixture f;
    auto controller = std::make_unique<BookExportController>(BookExportController::Dependencies {
        f.clock, f.pdf, f.gallery, f.dialogs, admin(), {}, f.dir.filePath(u"support"_s)});
    // The callbacks capture copies of the book and segments, so they don't depend on the fixture's
    // fields.
    const BookModel book {.id = u"b2"_s, .title = u"Жабылған кітап"_s};
    const QList<Segment> segments = f.segments;
    controller->attach(BookExportController::Reader {.book = [book] { return book; },
        .segments = [segments] { return segments; },
        .showMessage =
            [&f](QString text, bool error) {
                f.messages.append({text, error});
            }});
    // QCoro tasks start at the call and run to their first suspension, so the export is already
    // under way when the controller is reset.
    QCoro::Task<> exporting = controller->exportBookToPdf({});
    controller.reset(); // the reader closes while the book is parsed
    runTask(f.clock, std::move(exporting));
    EXPECT_TRUE(f.messages.isEmpty());
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Default options give the a4 suffix, and the space in the title becomes an underscore.
    EXPECT_TRUE(QFileInfo::exists(QDir(downloads).filePath(u"Жабылған_кітап_a4.pdf"_s))) << downloads.toStdString();
}

TEST(BookExportController, WithoutAWritableFolderTheFileDialogSaves)
{
    Fixture f;
    // Every folder the saver tries is a plain file here, and there is no support folder.
    QTemporaryDir home;
    // A plain file under each folder name means that neither creating the folder nor writing into
    // it can succeed.
    for (const QString &name : {u"Downloads"_s, u"downloads"_s, u"Desktop"_s, u"Documents"_s}) {
        QFile file(home.filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    const QByteArray savedHome = qgetenv("HOME");
    // HOME is redirected before the controller is built and stays so until the export has ended,
    // so that the home folders resolve into the temporary directory.
    qputenv("HOME", home.path().toUtf8());
    auto controller = std::make_unique<BookExportController>(
        BookExportController::Dependencies {f.clock, f.pdf, f.gallery, f.dialogs, admin(), {}, {}});
    controller->attach(BookExportController::Reader {.book = [&f] { return f.book; },
        .segments = [&f] { return f.segments; },
        .showMessage =
            [&f](QString text, bool error) {
                f.messages.append({text, error});
            }});
    const QString chosen = f.dir.filePath(u"chosen.pdf"_s);
    // The answer must be queued before the export runs, as the save dialog is asked during it.
    f.dialogs.answers.push_back({chosen});
    runTask(f.clock, controller->exportBookToPdf({}));
    // Restored ahead of the assertions, because a failing ASSERT leaves the test early and would
    // keep the changed HOME for later tests.
    qputenv("HOME", savedHome);
    // Two messages are expected in order: the failed automatic save, flagged as an error, then the
    // success with the path chosen in the dialog.
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages.at(0), std::pair(u"PDF автоматты сақталмады, бөлісу мәзірі ашылды"_s, true));
    EXPECT_EQ(f.messages.at(1), std::pair(u"PDF сақталды: "_s + chosen, false));
    ASSERT_EQ(f.dialogs.saveRequests.size(), 1);
    EXPECT_EQ(f.dialogs.saveRequests.first().suggestedName, u"Ертегілер_a4.pdf"_s);
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A PDF file begins with this marker, so the dialog path received the document and not an
    // empty file.
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
}

TEST(BookExportController, AWordExportSavesADocxNamedAfterTheTitle)
{
    Fixture f;
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saved in the picture store's folder, not under the book directory, so images/a.png has to be
    // found through the store.
    ASSERT_TRUE(picture.save(f.dir.filePath(u"images/a.png"_s)));
    f.book.title = u"Кітап: бірінші?"_s;
    f.segments.append(Segment(SegmentFields {.type = u"image"_s, .index = 1, .url = u"images/a.png"_s}));
    // No such file exists and the download throws; the export must leave this picture out and
    // still succeed.
    f.segments.append(Segment(SegmentFields {.type = u"image"_s, .index = 2, .url = u"images/missing.png"_s}));
    runTask(f.clock, f.controller.startBookDocxExport());
    ASSERT_EQ(f.messages.size(), 1);
    const auto &[text, error] = f.messages.first();
    EXPECT_FALSE(error) << text.toStdString();
    ASSERT_TRUE(text.startsWith(u"Word сақталды: "_s)) << text.toStdString();
    // The question mark's underscore is followed by the separator before the suffix, hence two
    // underscores ahead of a4.
    EXPECT_TRUE(text.endsWith(u"/Кітап__бірінші__a4.docx"_s)) << text.toStdString();
    // The saved path is whatever follows the fixed prefix of the message.
    QFile file(text.mid(QString(u"Word сақталды: "_s).size()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A docx is a ZIP archive, which starts with "PK". Entry names are stored uncompressed in it,
    // so they can be searched for in the raw bytes.
    EXPECT_TRUE(bytes.startsWith("PK"));
    EXPECT_TRUE(bytes.contains("word/media/image1.png"));
    EXPECT_FALSE(bytes.contains("word/media/image2.png"));
    EXPECT_FALSE(f.controller.isExportingDocx());
}

// The first two rows are refused before the export starts. The third gets past those checks and
// the dialog, then fails inside the export, which is why its message carries the error prefix.
TEST(BookExportController, WordExportFailuresAreReported)
{
    const struct {
        const char *name;
        std::function<void(Fixture &)> setUp;
        QString message;
    } rows[] = {
        {"bulk mode", [](Fixture &fx) { fx.controller.setBulkDeleteMode(true); },
            u"Word шығару алдында көптік таңдау режимінен шығыңыз"_s},
        {"no segments", [](Fixture &fx) { fx.segments.clear(); }, u"Word шығару үшін кітап мазмұны жоқ"_s},
        {"only failing pictures",
            [](Fixture &fx) {
                // Neither segment yields content: the picture can't be loaded, and the paragraph
                // holds a bare [!TIP] marker without text.
                fx.segments = {Segment(SegmentFields {.type = u"image"_s, .index = 0, .url = u"images/none.png"_s}),
                    Segment(SegmentFields {.type = u"paragraph"_s, .index = 1, .text = u"[!TIP]"_s})};
            },
            u"Word шығару қатесі: Exception: Word-қа қосатын мазмұн табылмады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        row.setUp(f);
        runTask(f.clock, f.controller.startBookDocxExport());
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages.first(), std::pair(row.message, true));
        // The busy flag must be down after a failure as well, whether the export was refused or
        // broke off.
        EXPECT_FALSE(f.controller.isExportingDocx());
    }
}
