/*
 * Runs real uploads of a book's content against a test backend and checks what arrives, how each
 * status is reported and what is refused beforehand. A call passes from the upload service through
 * the routing client to a recording transport, which hands it to the platform client. The fixture
 * wires this chain, stores a token and drives every coroutine on a fake clock. A test registers
 * its route first, uploads, then reads the requests the backend received or the bodies the
 * transport kept.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/books/book_content_upload_exception.h"
#include "app/services/books/book_content_upload_service.h"
#include "app/services/server_access/device_id_service.h"
#include "app/services/server_access/network_region_state.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/storage/memory_store.h"
#include "app/storage/token_store.h"
#include "app/utils/books/book_document_security_exception.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace book_content_upload_service_test {
namespace {

const QString kUploadPath = u"/api/Books/b1/content"_s;
// The Cyrillic text makes the byte comparison notice any re-encoding on the way.
const QByteArray kDocument = R"({"segments":[{"index":0,"text":"Абай"}]})";

// Keeps the backend's host and port and replaces only the scheme, so passing "http" yields an
// address that differs in nothing but the missing HTTPS.
ApiSettings standInSettings(const BackendStandIn &standIn, const QString &scheme = u"https"_s)
{
    ApiSettings settings;
    QUrl base = standIn.url({});
    base.setScheme(scheme);
    settings.primaryBaseUrl = base.toString();
    return settings;
}

// The platform client, keeping the bodies it sends: the stand-in's parsed parts come sorted by name, so the order
// of the parts is read from what went out.
class RecordingTransport final : public HttpClient {
public:
    explicit RecordingTransport(HttpClientOptions options)
        : m_platform(std::move(options))
    {
    }

    const QtHttpClient &platform() const { return m_platform; }
    const QList<QByteArray> &sentBodies() const { return m_sentBodies; }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // The body has to be copied before the request is moved into the platform client, since a
        // moved-from request may no longer hold it.
        m_sentBodies.append(request.body);
        return m_platform.send(std::move(request));
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override
    {
        m_sentBodies.append(request.body);
        return m_platform.open(std::move(request));
    }

private:
    QtHttpClient m_platform;
    // One entry per send or open call, in call order.
    QList<QByteArray> m_sentBodies;
};

// The part names and file names of a multipart body, in the order they were written.
QStringList partsInOrder(const QByteArray &body)
{
    QStringList parts;
    const QByteArray marker = "Content-Disposition: form-data; ";
    // Each pass steps over the marker and takes the rest of that header line, so a bookId part
    // yields name="bookId". The next search resumes from there, and indexOf ends the loop by
    // returning -1.
    for (qsizetype at = body.indexOf(marker); at >= 0; at = body.indexOf(marker, at)) {
        at += marker.size();
        parts.append(QString::fromUtf8(body.mid(at, body.indexOf("\r\n", at) - at)));
    }
    return parts;
}

// The one part of that name and file name.
StandInRequest::Part partOf(const StandInRequest &request, const QString &name, const QString &fileName)
{
    for (const StandInRequest::Part &part : request.parts) {
        // Both names are compared because several parts share the name "images".
        if (part.name == name && part.fileName == fileName)
            return part;
    }
    // ADD_FAILURE marks the test as failed without leaving it, which a function that returns a
    // value needs; the caller goes on with an empty part.
    ADD_FAILURE() << "no part " << name.toStdString() << " " << fileName.toStdString();
    return {};
}

class BookContentUploadServiceTest : public testing::Test {
protected:
    BookContentUploadServiceTest()
    {
        auto transport = std::make_unique<RecordingTransport>(standIn.clientOptions());
        // Taken before ownership moves into the client, so the pointer is valid only while the
        // client lives.
        recorder = transport.get();
        client
            = RoutingHttpClient::create({api, region, deviceIds, clock}, std::move(transport), {preferences, &tokens});
        service = std::make_unique<BookContentUploadService>(BookContentUploadService::Context {*client, api, &tokens});
        // This has to come after recorder is set, because run asks the recorder for its active
        // requests.
        run(tokens.writeToken(u"t1"_s));
    }

    // Runs a coroutine to its end and returns its result. Network traffic does not follow the fake
    // clock, so the runner is told separately whether the platform client still has requests in
    // flight.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return recorder->platform().activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }
    // Tasks without a result have no value to return; overload resolution prefers this
    // non-template version for them.
    void run(QCoro::Task<> task)
    {
        RunTaskOptions options;
        options.outsideWorkPending = [this] { return recorder->platform().activeRequestCount() > 0; };
        runTask(clock, std::move(task), options);
    }

    // Creates the parent folders too, such as edits/2 for "edits/2/second.jpg". The content is
    // flushed when the file object closes on return, so the picture is complete once the caller
    // has its path.
    QString writePicture(const QString &relativePath, const QByteArray &content)
    {
        const QString path = QDir(folder.path()).filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The Kazakh message the upload failed with, or "sent" when it succeeded.
    QString outcomeOf(BookContentUploadService &target, const QString &bookId, const QStringList &pictures = {})
    {
        // Only UserError becomes a message; an exception of another type escapes and fails the
        // test. The service is a parameter so that a test can try one with other settings.
        try {
            run(target.uploadBookContent(bookId, pictures, u"book_segments.json"_s, kDocument));
            return u"sent"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    // The declaration order matters: members are built from top to bottom and several take earlier
    // ones, as region takes the clock and tokens take the preferences. Service and client come
    // last and are therefore destroyed before what they were given.
    BackendStandIn standIn;
    QTemporaryDir folder;
    FakeClock clock;
    ApiConfig api {standInSettings(standIn)};
    NetworkRegionState region {clock};
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    DeviceIdService deviceIds {preferences, clock};
    TokenStore tokens {std::make_shared<FakeSecureStore>(clock), preferences, clock};
    RecordingTransport *recorder = nullptr;
    std::unique_ptr<RoutingHttpClient> client;
    std::unique_ptr<BookContentUploadService> service;
};

TEST_F(BookContentUploadServiceTest, SendsTheFieldsThenTheDocumentThenThePicturesThatStillExist)
{
    standIn.route("POST", kUploadPath, StandInAnswer::json(R"({"ok":true})", 201));
    const QString first = writePicture(u"images/first.png"_s, "PNG1");
    const QString deleted = writePicture(u"images/deleted.png"_s, "gone");
    const QString second = writePicture(u"edits/2/second.jpg"_s, "JPG2");
    // The path is still passed to the upload, as for a picture removed after it was chosen.
    QFile::remove(deleted);

    // The folder's own path exists but is not a file, so it has to be left out just like the
    // deleted picture.
    EXPECT_EQ(outcomeOf(*service, u"b1"_s, {first, deleted, folder.path(), second}), u"sent"_s);

    const std::vector<StandInRequest> sent = standIn.requests("POST", kUploadPath);
    ASSERT_EQ(sent.size(), 1u);
    const StandInRequest &request = sent.front();
    EXPECT_EQ(request.headers.value("Authorization"), "Bearer t1");
    EXPECT_EQ(request.headers.value("Accept"), "application/json");
    // A single recorded body also shows that the upload sent no further request through this
    // transport.
    ASSERT_EQ(recorder->sentBodies().size(), 1);
    // Pictures keep the order of the given list and carry only their last path component:
    // edits/2/second.jpg is sent as second.jpg.
    EXPECT_EQ(partsInOrder(recorder->sentBodies().front()),
        (QStringList {uR"(name="bookId")"_s, uR"(name="replace")"_s,
            uR"(name="segments"; filename="book_segments.json")"_s, uR"(name="images"; filename="first.png")"_s,
            uR"(name="images"; filename="second.jpg")"_s}));
    EXPECT_EQ(partOf(request, u"bookId"_s, {}).content, "b1");
    EXPECT_EQ(partOf(request, u"replace"_s, {}).content, "true");
    const struct {
        QString name;
        QString fileName;
        QByteArray content;
    } files[] = {{u"segments"_s, u"book_segments.json"_s, kDocument}, {u"images"_s, u"first.png"_s, "PNG1"},
        {u"images"_s, u"second.jpg"_s, "JPG2"}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.fileName.toStdString());
        const StandInRequest::Part part = partOf(request, file.name, file.fileName);
        // The type stays generic for the JSON document and the pictures alike, whatever the file
        // extension.
        EXPECT_EQ(part.contentType, "application/octet-stream");
        EXPECT_EQ(part.content, file.content);
    }
}

TEST_F(BookContentUploadServiceTest, TheStatusAloneDecidesTheOutcomeAndNoRedirectIsFollowed)
{
    // The redirect target answers with success, so a client that followed the redirect would
    // report "sent" and leave a request here.
    standIn.route("GET", u"/landing"_s, StandInAnswer::text("welcome"));
    const QString tryAgain = u"Кітап өзгерістерін жіберу мүмкін болмады. Қайталап көріңіз."_s;
    const QString checkContent = u"Кітап мазмұнын тексеріп, қайта жіберіңіз."_s;
    // Redirects share the general message with 500, and 400 shares its message with 422. The
    // expected texts never contain the server's own message.
    const struct {
        int status;
        QString outcome;
    } rows[] = {
        {200, u"sent"_s},
        {201, u"sent"_s},
        {204, u"sent"_s},
        {302, tryAgain},
        {303, tryAgain},
        {400, checkContent},
        {422, checkContent},
        {401, u"Кітап өзгерістерін жіберу үшін аккаунтқа қайта кіріңіз."_s},
        {403, u"Кітап мазмұнын өзгертуге әкімші рұқсаты қажет."_s},
        {404, u"Кітап серверден табылмады."_s},
        {413, u"Кітап файлының немесе суреттердің көлемі тым үлкен."_s},
        {429, u"Сұрау тым жиі жіберілді. Біраздан кейін қайталап көріңіз."_s},
        {500, tryAgain},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        // A 204 carries no body: one would be read as the start of the next answer.
        StandInAnswer answer
            = StandInAnswer::json(row.status == 204 ? "" : R"({"message":"server words never shown"})", row.status);
        // Location is set on every answer, not just on 302 and 303, so the header by itself must
        // not change an outcome.
        answer.headers.set("Location", standIn.url(u"/landing"_s).toString().toUtf8());
        standIn.route("POST", kUploadPath, answer);

        EXPECT_EQ(outcomeOf(*service, u"b1"_s), row.outcome);
    }
    EXPECT_TRUE(standIn.requests("GET", u"/landing"_s).empty());
    // One request per row means that no status leads to a repeated upload, not even 429 or 500.
    EXPECT_EQ(standIn.requests("POST", kUploadPath).size(), std::size(rows));
}

TEST_F(BookContentUploadServiceTest, RefusesBeforeSendingAnything)
{
    // The route would accept an upload, so a check that let one through would show up as "sent".
    standIn.route("POST", kUploadPath, StandInAnswer::json("{}", 201));
    ApiConfig plainHttp {standInSettings(standIn, u"http"_s)};
    // Shares the client and the token store with the regular service, so the scheme of the base
    // address is the only reason for refusal.
    BookContentUploadService overPlainHttp {{*client, plainHttp, &tokens}};

    EXPECT_EQ(outcomeOf(*service, u"../x"_s), u"Кітап идентификаторы жарамсыз."_s);
    // outcomeOf sees just the message of a UserError; the second call pins down the concrete
    // exception type.
    EXPECT_THROW(run(service->uploadBookContent(u"../x"_s, {}, u"a.json"_s, {})), BookDocumentSecurityException);
    EXPECT_EQ(outcomeOf(overPlainHttp, u"b1"_s), u"Кітап сервисі үшін қауіпсіз HTTPS байланысы қажет."_s);
    EXPECT_THROW(run(overPlainHttp.uploadBookContent(u"b1"_s, {}, u"a.json"_s, {})), BookDocumentSecurityException);
    // The null string stands for no token at all, the two spaces for a stored token that is blank.
    // Deleting first clears the token left by the fixture or the previous pass.
    for (const QString &token : {QString(), u"  "_s}) {
        run(tokens.deleteToken());
        if (!token.isNull())
            run(tokens.writeToken(token));
        EXPECT_EQ(outcomeOf(*service, u"b1"_s), u"Кітап өзгерістерін жіберу үшін аккаунтқа қайта кіріңіз."_s);
        EXPECT_THROW(run(service->uploadBookContent(u"b1"_s, {}, u"a.json"_s, {})), BookContentUploadException);
    }
    // Counts requests to every path, so the refusals must have happened before any traffic.
    EXPECT_TRUE(standIn.requests().empty());
}

} // namespace
} // namespace book_content_upload_service_test
