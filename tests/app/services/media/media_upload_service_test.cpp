#include "app/services/account/auth_required_exception.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_upload_service_test {
namespace {

const QString kUpload = u"/api/media/upload"_s;

class MediaUploadServiceTest : public testing::Test, public AccountStandIn {
protected:
    std::shared_ptr<HttpClient> client()
    {
        // The client is given the address of the fixture's token store, so it must not outlive the
        // fixture.
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return RoutingHttpClient::create(routing, transport(), {session.preferences, &session.tokens});
    }

    std::unique_ptr<MediaUploadService> makeService()
    {
        // The token callback captures the fixture and reads m_storedToken when it is called, so a
        // test may set the token before or after making the service. Calls of the form
        // run(makeService()->...) work because the temporary service lives until the full
        // expression ends, which is after run has returned.
        return std::make_unique<MediaUploadService>(MediaUploadService::Context {client(), session.api,
            session.clock, [this]() -> QCoro::Task<std::optional<QString>> {
                const std::optional<QString> token = m_storedToken;
                co_return token;
            }});
    }

    MediaUploadRequest request(QString mediaType = u"video"_s)
    {
        MediaUploadRequest upload;
        // Padded on purpose: the header checked later is "Bearer t0k", so the service has to trim
        // it.
        upload.token = u" t0k "_s;
        upload.bytes = "media-bytes";
        upload.fileName = u"clip.mp4"_s;
        upload.mediaType = std::move(mediaType);
        // Reports pile up in the fixture across uploads; a test that uploads more than once has to
        // clear the list between runs.
        upload.onProgress = [this](const MediaVideoUploadProgress &report) { reports.append(report); };
        return upload;
    }

    // The result of an upload answered with the body.
    MediaVideoUploadResult answeredWith(const QByteArray &body, MediaUploadRequest upload)
    {
        backEnd.route("POST", kUpload, StandInAnswer::text(body, 200));
        return run(makeService()->uploadMedia(std::move(upload)));
    }

    // Flattens the multipart form to name and value. A part with a file name is represented by
    // that name instead of its bytes, so file content has to be checked on the part itself. If two
    // parts shared a name, the later one would win.
    static QMap<QString, QByteArray> fields(const StandInRequest &sent)
    {
        QMap<QString, QByteArray> map;
        for (const StandInRequest::Part &part : sent.parts)
            map.insert(part.name, part.fileName.isEmpty() ? part.content : part.fileName.toUtf8());
        return map;
    }

    QList<MediaVideoUploadProgress> reports;
    // Empty unless a test sets it, which stands for a device with no stored sign-in.
    std::optional<QString> m_storedToken;
};

TEST_F(MediaUploadServiceTest, ABlankTokenFailsBeforeAnyReportOrRequest)
{
    MediaUploadRequest upload = request();
    // Two spaces rather than an empty string, so a plain isEmpty check without trimming would let
    // it through.
    upload.token = u"  "_s;
    EXPECT_THROW(run(makeService()->uploadMedia(upload)), AuthRequiredException);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(backEnd.requests().empty());
}

TEST_F(MediaUploadServiceTest, SendsTheFormAndReportsTheFourStages)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"song.bin"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Large enough that a body cut short on its way from the file would show in the comparison
    // below.
    const QByteArray content(300000, 'a');
    file.write(content);
    // QFile buffers writes; closing flushes the bytes to disk before the service opens the same
    // path.
    file.close();
    MediaUploadRequest upload = request(u" Audio "_s);
    upload.filePath = path;
    // With the in-memory bytes gone, filePath is the one source left for the media content.
    upload.bytes.clear();
    // Without a file name the service has to make one up, checked below as "audio_" at the start
    // and ".mp3" at the end.
    upload.fileName = std::nullopt;
    upload.title = u"  Ән  "_s;
    // The blank topic, the category 0 and the empty cover each stand for "not given" and must
    // leave no part in the form. The cover's file name alone is not enough to send a cover.
    upload.topic = u"   "_s;
    upload.mediaCategoryId = 0;
    upload.coverBytes = QByteArray();
    upload.coverFileName = u"c.jpg"_s;
    answeredWith(R"({"id":1})", upload);

    const auto sent = backEnd.requests("POST", kUpload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer t0k");
    QStringList names;
    // Points into sent, which is a local copy and stays alive for the checks below.
    const StandInRequest::Part *media = nullptr;
    for (const auto &part : sent[0].parts) {
        names.append(part.name);
        if (part.name == u"mediaFile"_s)
            media = &part;
    }
    names.sort(); // the stand-in lists parts by name
    // The exact list proves the absence of topic, mediaCategoryId and coverFile as well as the
    // presence of these four.
    EXPECT_EQ(names, (QStringList {u"mediaFile"_s, u"mediaType"_s, u"progressId"_s, u"title"_s}));
    const auto map = fields(sent[0]);
    EXPECT_EQ(map[u"mediaType"_s], "audio");
    EXPECT_EQ(map[u"title"_s], "Ән");
    EXPECT_TRUE(map[u"progressId"_s].startsWith("media_"));
    EXPECT_TRUE(map[u"mediaFile"_s].startsWith("audio_") && map[u"mediaFile"_s].endsWith(".mp3"));
    // A fatal check, because the next lines dereference the pointer.
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->content, content); // read from the file while sent
    EXPECT_EQ(media->contentType, "application/octet-stream");

    QList<double> fractions;
    for (const auto &report : reports)
        fractions.append(report.fraction);
    // Compared exactly, so the service must report these very steps, once each and in rising
    // order; an added intermediate report would fail here too.
    EXPECT_EQ(fractions, (QList<double> {0.08, 0.24, 0.92, 1.0}));
    // The wording follows the normalized media type: " Audio " gives the audio text, while the
    // next test gets the video text from "VIDEO".
    EXPECT_EQ(reports.first().stage, u"Аудио жүктеуге дайындалып жатыр"_s);
    EXPECT_EQ(reports.last().stage, u"Аудио жүктелді"_s);
}

TEST_F(MediaUploadServiceTest, SendsCategoryAndCoverWhenGiven)
{
    MediaUploadRequest upload = request(u"VIDEO"_s);
    upload.mediaCategoryId = 7;
    upload.coverBytes = QByteArray("jpeg");
    // The reverse of the previous test: here the bytes exist and the name is blank, so the cover
    // is sent under a generated name, "cover_" plus something plus ".jpg".
    upload.coverFileName = u"  "_s;
    // An empty body with status 200 still counts as a successful upload.
    answeredWith({}, upload);
    const auto map = fields(backEnd.requests("POST", kUpload)[0]);
    EXPECT_EQ(map[u"mediaType"_s], "video");
    EXPECT_EQ(map[u"mediaCategoryId"_s], "7");
    EXPECT_EQ(map[u"mediaFile"_s], "clip.mp4");
    EXPECT_TRUE(map[u"coverFile"_s].startsWith("cover_") && map[u"coverFile"_s].endsWith(".jpg"));
    EXPECT_EQ(reports.first().stage, u"Видео жүктеуге дайындалып жатыр"_s);
}

TEST_F(MediaUploadServiceTest, StatusesDecideTheOutcome)
{
    // Outcomes are written as "ok", "error: message" or "auth: message". 201 succeeds like 200,
    // 401 and 403 both become the same sign-in error whatever the body says, and 404 puts the
    // status and the body's text into the message.
    const struct {
        const char *name;
        int status;
        QString outcome;
    } rows[] = {
        {"created", 201, u"ok"_s},
        {"missing", 404, u"error: Видео жүктеу сәтсіз: 404 жоқ"_s},
        {"signedOut", 401, u"auth: Authorization required"_s},
        {"forbidden", 403, u"auth: Authorization required"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        reports.clear();
        // Routing the same method and path again replaces the answer, so each row sees its own
        // status.
        backEnd.route("POST", kUpload, StandInAnswer::text("жоқ", row.status));
        QString outcome;
        try {
            run(makeService()->uploadMedia(request()));
            outcome = u"ok"_s;
        } catch (const AuthRequiredException &error) {
            // Catch clauses are tried in order; with this one first, a sign-in failure is labelled
            // "auth" whether or not the exception is also a UserError.
            outcome = u"auth: "_s + error.message();
        } catch (const UserError &error) {
            outcome = u"error: "_s + error.message();
        }
        EXPECT_EQ(outcome, row.outcome);
        // A refused upload has already made two reports when the answer arrives; the remaining two
        // belong to success, so the user is never shown a finished upload that failed.
        EXPECT_EQ(reports.size(), row.status == 201 ? 4 : 2);
    }
}

// A server path or address in a failing answer never reaches the user.
TEST_F(MediaUploadServiceTest, AFailingAnswersServerDetailIsNotShown)
{
    backEnd.route("POST", kUpload,
        StandInAnswer::text("System.IO.IOException at /var/www/app/Uploads.cs line 12 Server=db;Password=x", 500));
    try {
        run(makeService()->uploadMedia(request()));
        // Reached only when nothing was thrown, which would make the checks in the handler pass
        // unnoticed.
        FAIL();
    } catch (const UserError &error) {
        // The status stays in the message even though the server's text is withheld.
        EXPECT_TRUE(error.message().startsWith(u"Видео жүктеу сәтсіз: 500 "_s));
        EXPECT_FALSE(error.message().contains(u"/var/www"_s));
        EXPECT_FALSE(error.message().contains(u"Password"_s));
    }
}

// With nothing to read in the answer, the result falls back on the request for the type and the
// YouTube address. The missing url becomes an empty string, while mediaId and title stay unset.
TEST_F(MediaUploadServiceTest, AnEmptyAnswerGivesTheSentTypeAndYoutubeAddress)
{
    MediaUploadRequest upload = request(u"audio"_s);
    upload.youtubeUrl = u"https://youtu.be/abc"_s;
    const MediaVideoUploadResult result = answeredWith("  ", upload);
    EXPECT_EQ(result.url, u""_s);
    EXPECT_EQ(result.mediaType, u"audio"_s);
    EXPECT_EQ(result.previewKind, u"audio"_s);
    EXPECT_EQ(result.youtubeUrl, u"https://youtu.be/abc"_s);
    EXPECT_EQ(result.mediaId, std::nullopt);
    EXPECT_EQ(result.title, std::nullopt);
}

TEST_F(MediaUploadServiceTest, ReadsTheAnswerWhateverItsShape)
{
    // Must carry no trailing slash for the first row: "uploads/media/a.mp4" is expected as base,
    // then "/", then the path.
    const QString base = session.api.primaryBaseUrl();
    // Covers wrapping and spelling ("Data", "MediaFileId", a bare list, a nested "video" list) and
    // odd values. A number 12 or a true becomes the text "12" or "true" as media id. A category
    // 3.6 rounds to 4, " 12 " parses to 12 and "many" is dropped. A body that is no object or no
    // JSON still yields a result, since the upload itself succeeded.
    const struct {
        const char *name;
        QByteArray body;
        QString url;
        std::optional<QString> mediaId;
        std::optional<int> categoryId;
    } rows[] = {
        {"wrappedPascalCase", R"({"Data":{"MediaFileId":12,"LocalUrl":"uploads/media/a.mp4"}})",
            base + u"/uploads/media/a.mp4"_s, u"12"_s, std::nullopt},
        {"listOfRecords", R"([{"id":5}])", u""_s, u"5"_s, std::nullopt},
        {"bareString", R"("ok")", u""_s, std::nullopt, std::nullopt},
        {"notJson", "<html>", u""_s, std::nullopt, std::nullopt},
        {"realCategory", R"({"mediaCategoryId":3.6})", u""_s, std::nullopt, 4},
        {"textCategory", R"({"mediaCategoryId":" 12 "})", u""_s, std::nullopt, 12},
        {"wordCategory", R"({"mediaCategoryId":"many"})", u""_s, std::nullopt, std::nullopt},
        {"nullTextSkipped", R"({"localUrl":"NULL","previewUrl":" ","playUrl":"//cdn.test/p.mp4"})",
            u"https://cdn.test/p.mp4"_s, std::nullopt, std::nullopt},
        {"loopbackKept", R"({"url":"http://localhost:5000/a.mp4"})", u"http://localhost:5000/a.mp4"_s, std::nullopt,
            std::nullopt},
        {"loopbackWordInQuery", R"({"url":"http://evil.test/?localhost"})", u"https://evil.test/?localhost"_s,
            std::nullopt, std::nullopt},
        {"nestedVideo", R"({"video":[{"streamUrl":"https://s.test/v"}],"id":true})", u"https://s.test/v"_s,
            u"true"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const MediaVideoUploadResult result = answeredWith(row.body, request());
        // Addresses are tried in turn: "NULL" and " " are skipped, so playUrl is used, and its
        // "//" start gains "https:". Plain http is raised to https except on a loopback host, and
        // the word localhost in a query does not make the host a loopback one.
        EXPECT_EQ(result.url, row.url);
        EXPECT_EQ(result.mediaId, row.mediaId);
        EXPECT_EQ(result.mediaCategoryId, row.categoryId);
    }
}

// A YouTube address that points at the back end's own stream is dropped from the result, unlike
// the real link in the test above, which is handed back. vodPlayUrl from the answer ends up in
// tencentUrl, and the title is trimmed.
TEST_F(MediaUploadServiceTest, TheBackEndsOwnStreamIsNoPlatformLink)
{
    const QString own = session.api.primaryBaseUrl() + u"/api/video/stream/9"_s;
    MediaUploadRequest upload = request();
    upload.youtubeUrl = own;
    const MediaVideoUploadResult result
        = answeredWith(R"({"vodPlayUrl":"https://vod.test/1","title":"  Атауы "})", upload);
    EXPECT_EQ(result.youtubeUrl, std::nullopt);
    EXPECT_EQ(result.tencentUrl, u"https://vod.test/1"_s);
    EXPECT_EQ(result.title, u"Атауы"_s);
}

TEST_F(MediaUploadServiceTest, CategoriesKeepNamedPositiveEntriesInOrder)
{
    // fetchCategories takes no token argument, so the header has to come from the callback given
    // to the service.
    m_storedToken = u"st"_s;
    backEnd.route("GET", u"/api/media/categories"_s,
        StandInAnswer::json(R"([{"id":7,"name":" Подкаст ","mediaType":"AUDIO","slug":"p","sortOrder":2},)"
                            R"({"id":0,"name":"Нөл"},{"id":3,"name":"  "},"x",{"id":5,"name":"Сұхбат"}])"));
    const QList<MediaCategoryOption> categories = run(makeService()->fetchCategories(u" Audio "_s));
    // Of five entries two survive: id 0, the blank name and the bare string "x" are dropped
    // without failing the whole list.
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0], (MediaCategoryOption {7, u"Подкаст"_s, u"audio"_s, u"p"_s, 2}));
    EXPECT_EQ(categories[1].id, 5);
    // An entry without a media type counts as video, even though audio was asked for.
    EXPECT_EQ(categories[1].mediaType, u"video"_s);
    const auto sent = backEnd.requests("GET", u"/api/media/categories"_s);
    EXPECT_EQ(sent[0].queryValue(u"mediaType"_s), u"audio"_s);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer st");

    // The body is a well-formed list, so the error can come only from the status.
    backEnd.route("GET", u"/api/media/categories"_s, StandInAnswer::json(R"({"items":[]})", 500));
    try {
        run(makeService()->fetchCategories(u"video"_s));
        FAIL();
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Категориялар жүктелмеді: 500"_s);
    }
}

TEST_F(MediaUploadServiceTest, DeletingMediaReportsEachOutcome)
{
    try {
        run(makeService()->deleteMediaUpload(u"  "_s, u"tok"_s));
        FAIL();
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Media id бос"_s);
    }
    // The blank id is refused before a request is made.
    EXPECT_TRUE(backEnd.requests().empty());

    // A token passed in is trimmed and used. The second row passes none, and m_storedToken is
    // empty too, so it ends as a sign-in error although the route would answer 204.
    const struct {
        const char *name;
        int status;
        std::optional<QString> token;
        QString outcome;
    } rows[] = {
        {"deleted", 204, u" tok "_s, u"ok"_s},
        {"noTokenAnywhere", 204, std::nullopt, u"auth: Authorization required"_s},
        {"forbidden", 403, u"tok"_s, u"auth: Authorization required"_s},
        {"refused", 500, u"tok"_s, u"error: Медиа өшіру сәтсіз: 500 жоқ"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("DELETE", u"/api/media/a b"_s, StandInAnswer::text("жоқ", row.status));
        QString outcome;
        try {
            run(makeService()->deleteMediaUpload(u" a b "_s, row.token));
            outcome = u"ok"_s;
        } catch (const AuthRequiredException &error) {
            outcome = u"auth: "_s + error.message();
        } catch (const UserError &error) {
            outcome = u"error: "_s + error.message();
        }
        EXPECT_EQ(outcome, row.outcome);
    }
    const auto sent = backEnd.requests("DELETE", u"/api/media/a b"_s);
    ASSERT_FALSE(sent.empty());
    // Index 0 is the first row's request, whose token was given as " tok ".
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer tok");
}

TEST_F(MediaUploadServiceTest, ImageUploadAnswersTheStoredPath)
{
    ImageUploadService images(client(), session.api);
    EXPECT_THROW(run(images.uploadImage("png", std::nullopt, u""_s)), AuthRequiredException);
    EXPECT_TRUE(backEnd.requests().empty());

    // filePath wins over imageUrl although it comes later in the object, and fileName is accepted
    // on its own. A JSON list gives no path but no error either, whereas text that is not JSON
    // does fail. Unlike the media upload, 201 is treated as a failure here.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString outcome;
    } rows[] = {
        {"filePath", StandInAnswer::json(R"({"imageUrl":"b","filePath":"/uploads/a.jpg"})"), u"/uploads/a.jpg"_s},
        {"fileName", StandInAnswer::json(R"({"fileName":"c.jpg"})"), u"c.jpg"_s},
        {"list", StandInAnswer::json(R"(["a"])"), u"none"_s},
        {"created", StandInAnswer::text("", 201), u"error: Upload failed: 201"_s},
        {"refused", StandInAnswer::json("{}", 403), u"auth: Authorization required"_s},
        {"notJson", StandInAnswer::text("ok"), u"error: Сервер жауабы оқылмады"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("POST", u"/api/Uploads/image"_s, row.answer);
        QString outcome;
        try {
            // "none" marks an upload that succeeded without a path, to tell it apart from the
            // thrown outcomes.
            outcome = run(images.uploadImage("png", std::nullopt, u"t"_s)).value_or(u"none"_s);
        } catch (const AuthRequiredException &error) {
            outcome = u"auth: "_s + error.message();
        } catch (const UserError &error) {
            // Trimmed because the 201 row has an empty body, and the message may end in the space
            // before it.
            outcome = u"error: "_s + error.message().trimmed();
        }
        EXPECT_EQ(outcome, row.outcome);
    }
    const auto sent = backEnd.requests("POST", u"/api/Uploads/image"_s);
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent[0].parts.size(), 1);
    EXPECT_EQ(sent[0].parts[0].name, u"file"_s);
    // The default name used when the caller passes none.
    EXPECT_EQ(sent[0].parts[0].fileName, u"thumbnail.jpg"_s);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer t");
}

} // namespace
} // namespace media_upload_service_test
