#include "app/config/api_config.h"
#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/books/book_content_upload_service.h"
#include "app/services/reader/reader_segments_file.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace book_editing_submit_test {
namespace {

ApiSettings settingsFor(const BackendStandIn &standIn)
{
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    return settings;
}

// Returns the first part that matches both names; plain form fields are found with an empty file
// name. A missing part records a non-fatal failure and yields empty bytes, so the test goes on to
// the remaining checks.
QByteArray partContent(const StandInRequest &request, const QString &name, const QString &fileName)
{
    for (const StandInRequest::Part &part : request.parts) {
        if (part.name == name && part.fileName == fileName)
            return part.content;
    }
    ADD_FAILURE() << "no part " << name.toStdString() << " " << fileName.toStdString();
    return {};
}

// The editing controller submitting through the real upload service and client chain to the stand-in.
struct SubmitFixture {
    // The order in the body matters: platform must be set before the first run, because run's
    // pending-work callback dereferences it, and client must exist before the upload service takes
    // a reference to it.
    SubmitFixture()
    {
        auto transport = std::make_unique<QtHttpClient>(standIn.clientOptions());
        // Taken before the transport is moved into the client, since the fixture still needs its
        // count of active requests.
        platform = transport.get();
        client
            = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
        uploads = std::make_unique<BookContentUploadService>(BookContentUploadService::Context {*client, api, &tokens});
        run(tokens.writeToken(u"t1"_s));
        UserModel admin;
        admin.id = u"a1"_s;
        admin.roles = {u"Admin"_s};
        // The upload callback captures this, so the fixture has to stay at one address while the
        // controller lives.
        controller = std::make_unique<BookEditingController>(BookEditingController::Dependencies {
            .clock = clock,
            .fileDialogs = dialogs,
            .upload = [this](QString bookId, QStringList images, QString fileName,
                          QByteArray bytes) { return uploads->uploadBookContent(bookId, images, fileName, bytes); },
            .store = preferences,
            .user = admin,
        });
        book.id = u"b1"_s;
        book.bookSegmentsPath = u"books/b1/segments_v2.json"_s;
        // The same paragraph is held twice, as raw JSON and as a Segment built from it. The two
        // lists must agree by index, because the controller is given both.
        maps = {{{"type", "paragraph"}, {"index", 0}, {"text", "Абай"}}};
        segments = {Segment::fromJson(maps[0])};
    }

    // Requests on the real transport are outside the fake clock's control, so the options report
    // whether some are still active while the task is driven.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return platform->activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }
    // Takes tasks without a result; as a non-template it wins over the template when both match
    // Task<>.
    void run(QCoro::Task<> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return platform->activeRequestCount() > 0; };
        runTask(clock, std::move(task), options);
    }

    // Writes "PNG " plus the name, not a real image, so that an uploaded part can be traced to its
    // file by its bytes. The QFile closes on return, which flushes the content before the path is
    // used.
    QString writePicture(const QString &name)
    {
        const QString path = folder.path() + u"/images/"_s + name;
        QDir().mkpath(folder.path() + u"/images"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PNG " + name.toUtf8());
        return path;
    }

    BackendStandIn standIn;
    QTemporaryDir folder;
    FakeClock clock;
    FakeFileDialogs dialogs;
    ApiConfig api {settingsFor(standIn)};
    NetworkRegionState region {clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    QtHttpClient *platform = nullptr;
    std::unique_ptr<RoutingHttpClient> client;
    std::unique_ptr<BookContentUploadService> uploads;
    std::unique_ptr<BookEditingController> controller;
    BookModel book;
    ordered_json root = ordered_json::array();
    std::vector<ordered_json> maps;
    QList<Segment> segments;
    QStringList messages;
};

} // namespace

TEST(BookEditingSubmit, TheServerGetsTheDocumentAndTheReplacedPicturesAndARefusalIsRetried)
{
    SubmitFixture f;
    const QString kept = f.writePicture(u"kept.png"_s);
    const QString gone = f.writePicture(u"gone.png"_s);
    // Removed after its path was noted, so the stored list names a file that no longer exists.
    QFile::remove(gone);
    // The picture list and the pending flag are stored under the controller's own keys before
    // attach, like state kept from earlier edits.
    f.run(f.preferences->setStringList(BookEditingController::imagesKey(u"b1"_s), {kept, gone}));
    f.run(f.preferences->setBool(BookEditingController::pendingKey(u"b1"_s), true));
    // Segments, maps and root are handed over by reference, so the controller's edits land in the
    // fixture and can be encoded for comparison below.
    f.controller->attach({
        .book = [&f] { return f.book; },
        .segments = [&f]() -> QList<Segment> & { return f.segments; },
        .segmentMaps = [&f]() -> std::vector<ordered_json> & { return f.maps; },
        .documentRoot = [&f]() -> const ordered_json & { return f.root; },
        .bookDirectory = [&f] { return f.folder.path(); },
        .showMessage = [&f](QString text, BookEditingController::MessageKind,
                           std::optional<std::chrono::milliseconds>) { f.messages.append(text); },
    });
    f.controller->applyEditedTextToSegment(0, u"Абай Құнанбайұлы"_s);

    // The answers are served in turn: 403 to the first submission, 201 to the second.
    f.standIn.routeSequence("POST", u"/api/Books/b1/content"_s,
        {StandInAnswer::json(R"({"message":"no"})", 403), StandInAnswer::json(R"({"ok":true})", 201)});
    f.run(f.controller->submitChanges());
    EXPECT_EQ(f.messages, QStringList {u"Тапсыру кезінде қателік: Кітап мазмұнын өзгертуге әкімші рұқсаты қажет."_s});
    // A refusal must leave the changes pending, or the second submission would have nothing to
    // send.
    EXPECT_TRUE(f.controller->hasPendingChanges());

    f.run(f.controller->submitChanges());
    EXPECT_FALSE(f.controller->hasPendingChanges());
    const std::vector<StandInRequest> sent = f.standIn.requests("POST", u"/api/Books/b1/content"_s);
    ASSERT_EQ(sent.size(), 2u);
    // The refused and the accepted request are held to the same content, which shows that the
    // retry sends the full set again.
    for (const StandInRequest &request : sent) {
        EXPECT_EQ(partContent(request, u"bookId"_s, {}), "b1");
        EXPECT_EQ(partContent(request, u"replace"_s, {}), "true");
        // The part's file name is the last piece of bookSegmentsPath, and its bytes must equal the
        // encoding of the edited maps.
        EXPECT_EQ(
            partContent(request, u"segments"_s, u"segments_v2.json"_s), ReaderSegmentsFile::encode(f.root, f.maps));
        EXPECT_EQ(partContent(request, u"images"_s, u"kept.png"_s), "PNG kept.png");
        int pictures = 0;
        for (const StandInRequest::Part &part : request.parts)
            pictures += part.name == u"images"_s;
        EXPECT_EQ(pictures, 1); // the picture that is gone is left out
    }
}

} // namespace book_editing_submit_test
