#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/platform/http/qt_http_client.h"
#include "app/screens/reader/word_viewer_editing.h"
#include "app/screens/reader/word_viewer_screen.h"
#include "app/services/books/book_content_upload_service.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/theme/display_settings.h"
#include "app/widgets/books/book_image.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_segment_action_sheet.h"
#include "tests/app/screens/reader/reader_on_navigator.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/folder_image_files.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class EditingLightSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// Gives up quietly after 2000 steps of 1 ms, that is 2 s of fake time. A return therefore does not
// prove the condition, and the tests check the result again afterwards.
QCoro::Task<> untilEditingDone(Clock &clock, std::function<bool()> done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoro::Task<> pause = clock.delay(1ms);
        co_await std::move(pause);
    }
}

// The reader over a scratch book with the book-editing controller as its editing tools, as the program wires it
// (the screen attaches the controller), with an editor signed in and the upload recorded.
class WordViewerEditingTest : public testing::Test {
protected:
    // The book must be on disk before open(), because pushing the reader loads it.
    WordViewerEditingTest()
    {
        reader.writeBook(R"([{"type":"paragraph","index":0,"text":"Бірінші"},)"
                         R"({"type":"paragraph","index":1,"text":"Екінші"},)"
                         R"({"type":"paragraph","index":2,"text":"Үшінші"}])");
    }

    // The adjust callback runs before editing is filled in, so it can change any other dependency
    // but whatever it puts in editing is overwritten.
    WordViewerScreen *open(std::function<void(WordViewerState::Dependencies &)> adjust = {})
    {
        UserModel editor;
        editor.id = u"u7"_s;
        editor.roles = {u"Editor"_s};
        WordViewerState::Dependencies dependencies = reader.dependencies();
        if (adjust)
            adjust(dependencies);
        dependencies.editing = std::make_shared<BookEditingController>(BookEditingController::Dependencies {
            .clock = reader.clock,
            .fileDialogs = dialogs,
            .upload = [this](QString bookId, QStringList, QString fileName, QByteArray bytes) -> QCoro::Task<> {
                // One string per upload, for example "b1 book_segments.json 120" for 120 bytes.
                // The list of images is not recorded.
                uploads.append(bookId + u" "_s + fileName + u" "_s + QString::number(bytes.size()));
                co_return;
            },
            .store = reader.store,
            .user = editor,
        });
        return reader.push(std::move(dependencies));
    }

    void waitFor(std::function<bool()> done) { runTask(reader.clock, untilEditingDone(reader.clock, std::move(done))); }

    // Searches every top-level widget, since sheets and dialogs can be windows of their own and
    // not children of the reader. A hidden button counts as absent, which lets a test check that
    // an action is no longer offered.
    QPushButton *button(const QString &name) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = top->findChild<QPushButton *>(name); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    // Goes the way a reader would: opens the sheet for the segment at this position, clicks the
    // row, then runs what the click queued. A failed assertion leaves only this helper, and the
    // test itself goes on.
    void chooseAction(WordViewerScreen *screen, int position, ReaderSegmentActions::Action action)
    {
        screen->readingArea()->showSegmentActions(position);
        QPushButton *row = button(ReaderSegmentActionSheet::objectNameFor(action));
        ASSERT_TRUE(row);
        row->click();
        reader.clock.advance(0ms);
    }

    // An unreadable file gives empty bytes, so a wait on its contents simply goes on.
    QByteArray savedFile() const
    {
        QFile file(reader.support.path() + u"/books/b1/segments/book_segments.json"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    EditingLightSettings settings;
    FakeFileDialogs dialogs;
    QStringList uploads;
    // Declared last, so the navigator and its screens are destroyed before the settings, dialogs
    // and upload list they refer to.
    ReaderOnNavigator reader {settings, QSize(420, 640)};
};

} // namespace

TEST_F(WordViewerEditingTest, AnEditorEditsFromTheSheetSavesAndSubmits)
{
    WordViewerScreen *screen = open();
    chooseAction(screen, 1, ReaderSegmentActions::Action::Edit);
    auto *field = screen->findChild<QPlainTextEdit *>(u"book-inline-editor-field"_s);
    ASSERT_TRUE(field);
    // Position 1 is the second paragraph, and the editor must start from its present text.
    EXPECT_EQ(field->toPlainText(), u"Екінші"_s);
    field->setPlainText(u"Екінші, түзетілген"_s);
    button(u"book-inline-editor-save"_s)->click();
    // Saving is asynchronous, so the file itself is watched and not the click.
    waitFor([&] { return savedFile().contains("түзетілген"); });
    // The saved segment carries the id of the signed-in editor, u7.
    EXPECT_TRUE(savedFile().contains(R"("edited_by":"u7")"));
    EXPECT_FALSE(screen->findChild<QPlainTextEdit *>(u"book-inline-editor-field"_s));

    QPushButton *submit = button(u"book-submit-button"_s);
    ASSERT_TRUE(submit);
    submit->click();
    // Both conditions are needed: the upload is recorded before the controller has cleared its
    // pending mark.
    waitFor([&] { return !uploads.isEmpty() && !screen->state().editing().hasPendingChanges(); });
    // The byte count is compared with the file on disk, so what was sent has the length of what
    // was saved.
    EXPECT_EQ(uploads, QStringList {u"b1 book_segments.json %1"_s.arg(savedFile().size())});
    EXPECT_FALSE(button(u"book-submit-button"_s));
}

TEST_F(WordViewerEditingTest, BulkModeSelectsWhatIsOnScreenAndDeletesAfterTheQuestion)
{
    WordViewerScreen *screen = open();
    chooseAction(screen, 0, ReaderSegmentActions::Action::BulkDelete);
    reader.clock.advance(0ms);
    auto *count = screen->findChild<QLabel *>(u"book-bulk-count"_s);
    ASSERT_TRUE(count && count->isVisible());
    // The mode was entered from the first segment alone, yet all three are counted because all
    // three are on screen.
    EXPECT_EQ(count->text(), u"Таңдалған: 3"_s);

    button(u"book-bulk-delete"_s)->click();
    QPushButton *yes = button(u"book-confirm-yes"_s);
    ASSERT_TRUE(yes);
    yes->click();
    waitFor([&] { return screen->state().segments().isEmpty(); });
    // Deleting everything leaves an empty list in the file, not a missing or empty file.
    EXPECT_EQ(savedFile(), "[]");
    EXPECT_FALSE(count->isVisible());
    // The deletion is saved on the device but not sent, so the submit button has to be there.
    EXPECT_TRUE(button(u"book-submit-button"_s));
}

TEST_F(WordViewerEditingTest, LeavingWithUnsentEditsAsksAndDiscardingLeaves)
{
    // Leaving can delete the screen, so it is held by a guarded pointer and tested for null below.
    QPointer<WordViewerScreen> screen = open();
    chooseAction(screen, 2, ReaderSegmentActions::Action::Delete);
    QPushButton *yes = button(u"book-confirm-yes"_s);
    ASSERT_TRUE(yes);
    yes->click();
    // One of the three paragraphs is gone, which leaves the unsent edit that the question on
    // leaving depends on.
    waitFor([&] { return screen->state().segments().size() == 2; });

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen, &escape);
    reader.clock.advance(0ms);
    // Escape alone must not leave: the page stays until the question is answered.
    EXPECT_FALSE(Navigator::isPopped(screen));
    QPushButton *discard = button(u"book-exit-discard"_s);
    ASSERT_TRUE(discard);
    discard->click();
    // Popping and deletion may both have happened by the time this is read, so either one counts
    // as having left.
    waitFor([&] { return !screen || Navigator::isPopped(screen); });
    EXPECT_TRUE(!screen || Navigator::isPopped(screen));
    // The unsent flag stays with the book for the next opening.
    EXPECT_EQ(reader.store->getBool(BookEditingController::pendingKey(u"b1"_s)), std::optional<bool>(true));
}

namespace {

ApiSettings standInSettings(const BackendStandIn &standIn)
{
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    return settings;
}

// The upload goes through the program's upload service and client chain to the HTTPS stand-in.
struct StandInUploads : SessionStandIn {
    explicit StandInUploads(BackendStandIn &standIn)
        : SessionStandIn(standInSettings(standIn))
    {
        auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // The raw pointer is taken before the transport is moved into the chain. It is used later
        // to ask how many requests are still active, and is valid only while the client lives.
        wire = transport.get();
        client
            = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
        service = std::make_unique<BookContentUploadService>(BookContentUploadService::Context {*client, api, &tokens});
    }

    QtHttpClient *wire = nullptr;
    std::unique_ptr<RoutingHttpClient> client;
    // Refers to the client, so it is declared after it and destroyed before it.
    std::unique_ptr<BookContentUploadService> service;
};

} // namespace

TEST_F(WordViewerEditingTest, ABookWhoseContentDidNotLoadIsNeitherEditedNorSavedNorSent)
{
    // A root without a segment list, on the device and again from the fresh download: the reader shows an error
    // paragraph. The book had unsent edits from an earlier opening.
    const QByteArray broken = R"({"title":"Кітап","pages":[]})";
    reader.writeBook(broken);
    runTask(reader.clock, reader.store->setBool(BookEditingController::pendingKey(u"b1"_s), true));
    BackendStandIn standIn;
    // An upload that did go out would be accepted with 201 and logged, so an empty log at the end
    // means that none was sent.
    standIn.route("POST", u"/api/Books/b1/content"_s, StandInAnswer::json(R"({"ok":true})", 201));
    StandInUploads server(standIn);
    runTask(server.clock, server.tokens.writeToken(u"t1"_s));

    UserModel editor;
    editor.id = u"u7"_s;
    editor.roles = {u"Admin"_s};
    WordViewerState::Dependencies dependencies = reader.dependencies();
    const QString file = reader.support.path() + u"/books/b1/segments/book_segments.json"_s;
    // The download writes the same broken document again, so loading it afresh cannot repair the
    // book.
    dependencies.content.downloadBook = [this, broken](BookModel) -> QCoro::Task<> {
        reader.writeBook(broken);
        co_return;
    };
    auto controller = std::make_shared<BookEditingController>(BookEditingController::Dependencies {
        .clock = reader.clock,
        .fileDialogs = dialogs,
        .upload =
            [this, &server](QString bookId, QStringList images, QString fileName, QByteArray bytes) {
                // Noted before the service is called, so an attempt that fails on the way would
                // still be seen.
                uploads.append(bookId);
                return server.service->uploadBookContent(bookId, images, fileName, bytes);
            },
        .store = reader.store,
        .user = editor,
    });
    dependencies.editing = controller;
    WordViewerScreen *screen = reader.push(std::move(dependencies));
    WordViewerState &state = screen->state();
    ASSERT_FALSE(state.isContentLoaded());
    ASSERT_EQ(state.segments().size(), 1); // the error paragraph

    // Yes to any question a tool asks: what follows must come from the tools' own refusals.
    const auto answerYes = [this] {
        reader.clock.advance(0ms);
        if (QPushButton *yes = button(u"book-confirm-yes"_s))
            yes->click();
        reader.clock.advance(0ms);
    };
    screen->readingArea()->showSegmentActions(0);
    for (const auto action : {ReaderSegmentActions::Action::Edit, ReaderSegmentActions::Action::Delete,
             ReaderSegmentActions::Action::BulkDelete, ReaderSegmentActions::Action::Underline})
        EXPECT_FALSE(button(ReaderSegmentActionSheet::objectNameFor(action)));
    // Copy is still offered, which also shows that the sheet did open and the missing rows are not
    // just a missing sheet.
    EXPECT_TRUE(button(ReaderSegmentActionSheet::objectNameFor(ReaderSegmentActions::Action::Copy)));

    // From here the tools are called past the sheet, so each must refuse on its own even though
    // its row was never offered.
    controller->startEditingSegment(0);
    controller->setEditingDraft(u"Түзетілген қате"_s);
    runTask(reader.clock, controller->saveEditingSegment());
    runTask(reader.clock, state.toggleUnderlineSegment(0));
    // Started without waiting, because a deletion may stop at a question that only answerYes() can
    // answer; runTask() here would wait for it.
    GlobalErrorHandler::startGuarded(controller->deleteSegment(0));
    answerYes();
    controller->enterBulkDeleteMode();
    reader.clock.advance(0ms);
    GlobalErrorHandler::startGuarded(controller->confirmBulkDelete());
    answerYes();
    runTask(reader.clock, state.saveSegmentsToFile());
    runTask(reader.clock, controller->submitChanges());
    RunTaskOptions wires;
    // Requests over the real socket do not follow the fake clock, so the run is told about the
    // ones still active. The extra second gives a late upload the chance to show itself.
    wires.outsideWorkPending = [&server] { return server.wire->activeRequestCount() > 0; };
    runTask(reader.clock, reader.clock.delay(1s), wires);

    EXPECT_EQ(state.segments().size(), 1);
    EXPECT_FALSE(button(u"book-submit-button"_s));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared byte for byte: even saving the error paragraph or rewriting the same document in
    // another form would fail.
    EXPECT_EQ(saved.readAll(), broken);
    // Neither an attempted call nor a request that reached the server, which the next check
    // covers.
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_TRUE(standIn.requests("POST", u"/api/Books/b1/content"_s).empty());
}

namespace {

// One flat colour in a chosen shape; the tests tell pictures apart by their proportions, not by
// colour.
void writePicture(const QString &path, QSize size, Qt::GlobalColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

} // namespace

TEST_F(WordViewerEditingTest, AReplacedPictureShowsAtOnceInTheReader)
{
    const QString url = u"https://x.kz/media/surret.png"_s;
    reader.writeBook(R"([{"type":"paragraph","index":0,"text":"Бірінші"},)"
                     R"({"type":"image","index":1,"url":"https://x.kz/media/surret.png"}])");
    const QString bookDir = reader.support.path() + u"/books/b1"_s;
    // Stored under the name the downloader derives from the address, so the reader finds the
    // picture on the device.
    writePicture(bookDir + u"/images/"_s + ImageDownloader::localImageName(url), QSize(80, 40), Qt::red);
    const QString chosen = reader.support.path() + u"/жаңа сурет.png"_s;
    writePicture(chosen, QSize(40, 80), Qt::blue);
    // Queued beforehand as the answer to the file question that replacing the picture asks.
    dialogs.answers.push_back({chosen});
    WordViewerScreen *screen = open([](WordViewerState::Dependencies &dependencies) {
        dependencies.makeImageFiles = [](QString, QString dir) -> std::shared_ptr<BookImageFiles> {
            return std::make_shared<FolderImageFiles>(dir);
        };
    });
    // Searched afresh on each call, since toggling or replacing can swap the widget. An image
    // still loading is passed over, so null means that no picture is ready yet.
    const auto shown = [screen]() -> BookImage * {
        for (BookImage *image : screen->findChildren<BookImage *>()) {
            if (image->isVisibleTo(screen) && image->loadingState() == BookImage::LoadingState::Loaded)
                return image;
        }
        return nullptr;
    };
    waitFor([&] { return shown() != nullptr; });
    ASSERT_TRUE(shown());
    // The first picture is 80 by 40, so its box must be wider than it is high.
    EXPECT_GT(shown()->pictureBox().width(), shown()->pictureBox().height());

    BookEditingController *controller = WordViewerEditing::controllerOf(screen->state().editing());
    ASSERT_TRUE(controller);
    // "Суретті ауыстыру" and back: the picture is shown again from the decoded copy, at the width the view keeps.
    for (int turn = 0; turn < 2; ++turn) {
        controller->toggleImageEditMode(1);
        waitFor([&] { return shown() != nullptr; });
    }
    ASSERT_TRUE(shown());
    runTask(reader.clock, controller->replaceImageForSegment(1));
    // The new picture is 40 by 80, so the box turning taller than wide is the sign that it has
    // taken the place of the old one.
    waitFor([&] { return shown() && shown()->pictureBox().width() < shown()->pictureBox().height(); });
    ASSERT_TRUE(shown());
    EXPECT_LT(shown()->pictureBox().width(), shown()->pictureBox().height()); // the new picture, not the old copy
    // A replaced picture counts as an unsent edit, just like changed text.
    EXPECT_TRUE(screen->state().editing().hasPendingChanges());
}
