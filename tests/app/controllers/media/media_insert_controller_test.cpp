#include "app/controllers/media/media_insert_controller.h"
#include "app/platform/system/process_runner.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "engine/private_temp_dir.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_insert_controller_test {
namespace {

const QString kUpload = u"/api/media/upload"_s;

// An ffmpeg that answers at once: frames are "frame-<time>", the compressed output `compressedSize` bytes.
class FakeFfmpegRunner final : public ProcessRunner {
public:
    // One argument list per call, in call order, including the version probe. A test that cares
    // about a later phase clears it first.
    QList<QStringList> runs;
    // Smaller than the 50-byte files the video tests pick, so the compressed output can be told
    // from the source by both length and content.
    qint64 compressedSize = 4;
    // Fails the frame calls only; the version probe and compression still succeed, which gives a
    // video that can be prepared but has no cover.
    bool framesFail = false;

    QCoro::Task<int> run(QString, QStringList arguments) override
    {
        // Recorded before any early return, so failed runs and version probes are listed too.
        runs.append(arguments);
        // The probe names no output file. Without this return the last argument, "-version", would
        // be opened as a file to write.
        if (arguments == QStringList {u"-version"_s})
            co_return 0;
        if (framesFail && arguments.contains(u"-frames:v"_s))
            co_return 1;
        // Relies on the output path being the last argument of both frame and compression calls.
        QFile output(arguments.last());
        output.open(QIODevice::WriteOnly);
        // For a frame call the third argument is the time, so a run at 4.20 writes "frame-4.20"
        // and a test can tell from the bytes which frame was chosen.
        if (arguments.contains(u"-frames:v"_s))
            output.write("frame-" + arguments[2].toUtf8());
        else
            output.write(QByteArray(compressedSize, 'c'));
        co_return 0;
    }
};

class MediaInsertControllerTest : public testing::Test, public AccountStandIn {
protected:
    // Builds a controller with its own services while the fakes stay with the fixture, so their
    // logs and queued answers carry over when a test makes several controllers. The options are
    // taken by value because the token resolver is replaced here, whatever the caller set.
    std::unique_ptr<MediaInsertController> make(MediaInsertOptions options)
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        auto client = [&]() -> std::shared_ptr<HttpClient> {
            return RoutingHttpClient::create(routing, transport(), {session.preferences, &session.tokens});
        };
        // Reads m_token at each call rather than when the controller is made, so a test can change
        // the session between two submits of the same controller.
        options.tokenResolver = [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> token = m_token;
            co_return token;
        };
        MediaInsertController::Dependencies dependencies {dialogs,
            std::make_unique<ImageUploadService>(client(), session.api),
            std::make_unique<MediaUploadService>(MediaUploadService::Context {client(), session.api, session.clock, {}}),
            std::make_unique<DesktopVideoPreparation>(
                DesktopVideoPreparation::Dependencies {ffmpeg, session.clock, {u"ffmpeg"_s}}),
            FakeVideoPlayer::factory(players), session.api, session.clock, {}};
        return std::make_unique<MediaInsertController>(std::move(dependencies), std::move(options));
    }

    // Options for the full video publishing form. The mode is passed on as written, which lets a
    // test hand in untidy text such as " Audio ".
    static MediaInsertOptions publishing(const QString &mode)
    {
        MediaInsertOptions options;
        options.allowedTypes = {MediaInsertType::Video};
        options.initialType = MediaInsertType::Video;
        options.enableVideoPublishingWorkflow = true;
        options.enableLibraryMetadata = true;
        options.uploadMediaType = mode;
        return options;
    }

    // Writes a real file into the test's own folder and returns its path. The QFile closes when
    // the function ends, so the content is flushed before the caller uses the path. Reusing a name
    // overwrites the earlier content.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    // The dialog answer has to be queued before pickMedia runs, since the fake takes its reply
    // from that queue.
    void pick(MediaInsertController &controller, MediaInsertType type, const QString &path)
    {
        dialogs.answers.push_back({path});
        run(controller.pickMedia(type));
    }

    // Lists the prepared video files still on disk. An empty list after submit means the
    // controller removed its temporary copy.
    QStringList leftovers() const { return QDir(privateTempDir()).entryList({u"video_*"_s}, QDir::Files); }

    QTemporaryDir folder;
    FakeFileDialogs dialogs;
    std::shared_ptr<FakeFfmpegRunner> ffmpeg = std::make_shared<FakeFfmpegRunner>();
    // Shared by the players of all controllers in one test. Its duration has to be set before a
    // pick, because the frame times are derived from it.
    std::shared_ptr<FakeVideoPlayer::Log> players = std::make_shared<FakeVideoPlayer::Log>();
    // The session token handed to uploads; a blank one stands for a session that can no longer
    // send.
    std::optional<QString> m_token = u"tok"_s;
};

// Only the last extension is dropped, so "x.y.mp4" gives "x.y", and a leading dot does not start
// an extension. A run of underscores or hyphens becomes one space, and a blank name gives the
// default title.
TEST(MediaInsertTitles, SuggestedFromTheFileName)
{
    const struct {
        QString name;
        QString title;
    } rows[] = {{u"my_first-clip.mov"_s, u"my first clip"_s}, {u"  "_s, u"Жаңа видео"_s},
        {u".hidden__clip"_s, u".hidden clip"_s}, {u"a--b"_s, u"a b"_s}, {u"x.y.mp4"_s, u"x.y"_s}};
    for (const auto &row : rows)
        EXPECT_EQ(MediaInsertController::suggestVideoTitle(row.name), row.title) << row.name.toStdString();
}

// Surrounding spaces are trimmed and a missing scheme becomes https, while an explicit http is
// kept. Hosts match on whole labels: "m.youtube.com" passes, but "notyoutube.com" does not
// although it ends in the same letters.
TEST_F(MediaInsertControllerTest, YoutubeAddressesAreTheConfiguredHostsOrTheirSubdomains)
{
    const auto controller = make({});
    const struct {
        QString text;
        std::optional<QString> normalized;
    } rows[] = {
        {u" youtu.be/abc "_s, u"https://youtu.be/abc"_s},
        {u"https://m.youtube.com/watch?v=1"_s, u"https://m.youtube.com/watch?v=1"_s},
        {u"http://www.youtube-nocookie.com/embed/x"_s, u"http://www.youtube-nocookie.com/embed/x"_s},
        {u"https://notyoutube.com/watch?v=1"_s, std::nullopt},
        {u"https://vimeo.com/1"_s, std::nullopt},
        {u"   "_s, std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(controller->normalizeYouTubeUrl(row.text), row.normalized) << row.text.toStdString();
    // A relative path gets the API base and the missing slash. Plain http is raised to https
    // except when the host itself is the local address; the same digits in a query string do not
    // count.
    EXPECT_EQ(controller->normalizeImageUrl(u"uploads/a.jpg"_s), session.api.primaryBaseUrl() + u"/uploads/a.jpg"_s);
    EXPECT_EQ(controller->normalizeImageUrl(u"http://evil.test/?127.0.0.1"_s), u"https://evil.test/?127.0.0.1"_s);
    EXPECT_EQ(controller->normalizeImageUrl(u"http://127.0.0.1:8080/a.jpg"_s), u"http://127.0.0.1:8080/a.jpg"_s);
}

// Thumbnail is not in the allowed list, so the first entry, InlineImage, is taken rather than the
// requested type.
TEST_F(MediaInsertControllerTest, AnInitialTypeNotAllowedSelectsTheFirstAllowed)
{
    MediaInsertOptions options;
    options.allowedTypes = {MediaInsertType::InlineImage, MediaInsertType::Video};
    options.initialType = MediaInsertType::Thumbnail;
    EXPECT_EQ(make(options)->selectedType(), MediaInsertType::InlineImage);
}

TEST_F(MediaInsertControllerTest, CategoriesKeepAKnownSelectionElseTakeTheFirst)
{
    backEnd.route("GET", u"/api/media/categories"_s,
        StandInAnswer::json(R"([{"id":5,"name":"Лекция"},{"id":7,"name":"Сұхбат"}])"));
    // The list holds ids 5 and 7. Selecting 7 survives loading, while 9 is unknown and gives way
    // to 5, the first in the list.
    for (const auto &[selected, kept] : {std::pair {7, 7}, std::pair {9, 5}}) {
        const auto controller = make(publishing(u"video"_s));
        // Selected before open() so that loading the categories has an existing choice to keep or
        // replace.
        controller->selectCategory(selected);
        run(controller->open());
        EXPECT_EQ(controller->selectedMediaCategoryId(), kept);
        EXPECT_EQ(controller->mediaCategories().size(), 2);
        EXPECT_FALSE(controller->isLoadingCategories());
    }
    EXPECT_EQ(backEnd.requests("GET", u"/api/media/categories"_s)[0].queryValue(u"mediaType"_s), u"video"_s);
}

TEST_F(MediaInsertControllerTest, APickedVideoIsPreviewedAndGivesFramesWithTheThirdSelected)
{
    // The third frame's expected time follows from this: 4.20 s is 42 % of 10 s.
    players->duration = std::chrono::milliseconds(10000);
    const auto controller = make(publishing(u"video"_s));
    pick(*controller, MediaInsertType::Video, file(u"my_first-clip.mov"_s, QByteArray(50, 'v')));
    EXPECT_EQ(dialogs.openRequests.last().filters.first().label, u"Видео"_s);
    EXPECT_EQ(controller->title(), u"my first clip"_s);
    EXPECT_TRUE(controller->isVideoReady());
    EXPECT_TRUE(players->calls.contains(u"loop my_first-clip.mov"_s));
    EXPECT_EQ(controller->thumbnailCandidates().size(), 5);
    EXPECT_EQ(controller->selectedThumbnailIndex(), 2);
    EXPECT_EQ(controller->selectedLibraryCoverBytes(), QByteArray("frame-4.20"));
    EXPECT_FALSE(controller->isGeneratingThumbnails());
    EXPECT_TRUE(controller->pickedImage().isEmpty()); // the video stays on disk
}

// Each row breaks one requirement and meets the others, so the message shows which check stopped
// the submit. Compression has already run by then, yet nothing may be posted and the prepared copy
// must be gone.
TEST_F(MediaInsertControllerTest, ValidationRunsAfterThePayloadInItsOrder)
{
    const struct {
        const char *name;
        QString title;
        bool frames;
        QString youtube;
        QString message;
    } rows[] = {
        {"noTitle", u"  "_s, true, u"youtu.be/x"_s, u"Алдымен видео атауын енгізіңіз"_s},
        {"noCover", u"Атау"_s, false, u"youtu.be/x"_s, u"Ашық видео үшін thumbnail міндетті"_s},
        {"noYoutube", u"Атау"_s, true, u" "_s, u"Ашық видео үшін YouTube сілтемесін енгізіңіз"_s},
        {"otherSite", u"Атау"_s, true, u"https://vimeo.com/1"_s, u"YouTube сілтемесі дұрыс емес"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Set in both directions for every row, as the fake is shared by all of them, and before
        // the pick, because frames are made while picking.
        ffmpeg->framesFail = !row.frames;
        const auto controller = make(publishing(u"video"_s));
        pick(*controller, MediaInsertType::Video, file(u"clip.mp4"_s, QByteArray(50, 'v')));
        EXPECT_EQ(controller->thumbnailCandidates().isEmpty(), !row.frames);
        // Has to follow the pick, which fills in a title suggested from the file name.
        controller->setTitle(row.title);
        controller->setYoutube(row.youtube);
        // Drops the frame runs of the pick, so what is left belongs to submit alone.
        ffmpeg->runs.clear();
        run(controller->submit());
        EXPECT_EQ(controller->errorText(), row.message);
        ASSERT_FALSE(ffmpeg->runs.isEmpty());
        // The compression call is recognised by its 18 arguments.
        EXPECT_EQ(ffmpeg->runs.last().size(), 18); // the payload was prepared first
        EXPECT_FALSE(controller->isUploading());
        EXPECT_TRUE(backEnd.requests("POST", kUpload).empty());
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// The mode " Audio " is trimmed and lower-cased before use, as the "audio" part sent below shows.
TEST_F(MediaInsertControllerTest, AudioModeNeedsNoCoverNorYoutubeAndSendsTheCompressedCopy)
{
    backEnd.route("POST", kUpload, StandInAnswer::json(R"({"data":{"id":3,"localUrl":"/uploads/media/a.mp4"}})"));
    const auto controller = make(publishing(u" Audio "_s));
    pick(*controller, MediaInsertType::Video, file(u"song.mp3"_s, QByteArray(50, 'a')));
    EXPECT_EQ(dialogs.openRequests.last().filters.first().label, u"Аудио"_s);
    EXPECT_EQ(players->calls, QStringList {}); // no preview player, no frames in audio mode
    std::optional<MediaInsertResult> result;
    QObject::connect(controller.get(), &MediaInsertController::completed,
        [&result](const MediaInsertResult &given) { result = given; });
    run(controller->submit());
    ASSERT_TRUE(result) << controller->errorText().value_or(QString()).toStdString();
    // The numeric id 3 in the reply becomes text, and the relative localUrl is joined to the API
    // base.
    EXPECT_EQ(result->mediaId, u"3"_s);
    EXPECT_EQ(result->url, session.api.primaryBaseUrl() + u"/uploads/media/a.mp4"_s);
    // The result keeps the picked name, while the upload carries song.mp4, the name of the
    // compressed copy.
    EXPECT_EQ(result->fileName, u"song.mp3"_s);
    EXPECT_EQ(result->thumbnailBytes, std::nullopt);
    const auto sent = backEnd.requests("POST", kUpload);
    ASSERT_EQ(sent.size(), 1u);
    // Indexed by part name so the checks do not depend on the order of the form parts.
    QMap<QString, StandInRequest::Part> parts;
    for (const auto &part : sent[0].parts)
        parts.insert(part.name, part);
    EXPECT_EQ(parts[u"mediaType"_s].content, "audio");
    EXPECT_EQ(parts[u"title"_s].content, "song");
    EXPECT_EQ(parts[u"mediaFile"_s].fileName, u"song.mp4"_s);
    // Four 'c' bytes from the fake ffmpeg instead of the fifty 'a' bytes picked, so it was the
    // compressed copy that went out.
    EXPECT_EQ(parts[u"mediaFile"_s].content, QByteArray(4, 'c'));
    EXPECT_FALSE(parts.contains(u"youtubeUrl"_s));
    EXPECT_FALSE(parts.contains(u"coverFile"_s));
    EXPECT_TRUE(leftovers().isEmpty());
}

// A 401 reply and a blank token lead to the same message. After the 401 the title, pick and frames
// stay, so the user can sign in and submit again without starting over.
TEST_F(MediaInsertControllerTest, ARefusedSessionAsksToSignInAndKeepsTheInput)
{
    backEnd.route("POST", kUpload, StandInAnswer::json("{}", 401));
    const auto controller = make(publishing(u"video"_s));
    pick(*controller, MediaInsertType::Video, file(u"clip.mp4"_s, QByteArray(50, 'v')));
    controller->setYoutube(u"youtu.be/x"_s);
    run(controller->submit());
    EXPECT_EQ(controller->errorText(), u"Жүйеге қайта кіріңіз"_s);
    EXPECT_EQ(controller->title(), u"clip"_s);
    EXPECT_TRUE(controller->hasPick());
    EXPECT_EQ(controller->thumbnailCandidates().size(), 5);
    EXPECT_TRUE(leftovers().isEmpty());

    m_token = u"  "_s;
    run(controller->submit());
    EXPECT_EQ(controller->errorText(), u"Жүйеге қайта кіріңіз"_s);
    // Still the one request from the first submit: a blank token stops the second before anything
    // is posted.
    EXPECT_EQ(backEnd.requests("POST", kUpload).size(), 1u);
}

// The gate holds the reply so that close() is called while the upload is in flight. No completed
// signal may follow, and the payload has to be deleted on this path too.
TEST_F(MediaInsertControllerTest, ClosingMidUploadReturnsNothingAndDeletesThePayload)
{
    auto gate = std::make_shared<StandInGate>();
    StandInAnswer held = StandInAnswer::json(R"({"id":1})");
    held.gate = gate;
    backEnd.route("POST", kUpload, held);
    const auto controller = make(publishing(u"audio"_s));
    pick(*controller, MediaInsertType::Video, file(u"song.mp3"_s, QByteArray(50, 'a')));
    bool completed = false;
    QObject::connect(controller.get(), &MediaInsertController::completed, [&completed] { completed = true; });
    // Registered before submit() runs, otherwise the request could reach the gate with nobody
    // there to close the controller. Seeing one file here gives the empty check at the end its
    // meaning.
    gate->whenReached(controller.get(), [&] {
        EXPECT_EQ(leftovers().size(), 1); // the compressed copy being sent
        controller->close();
        // Releases the held reply after the close, so a late answer is shown to have no effect.
        gate->open();
    });
    run(controller->submit());
    EXPECT_FALSE(completed);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(MediaInsertControllerTest, ImagesUploadFromTheFakesAnswerWithAnAbsoluteAddress)
{
    backEnd.route("POST", u"/api/Uploads/image"_s, StandInAnswer::json(R"({"filePath":"uploads/a.png"})"));
    const auto controller = make({});
    EXPECT_EQ(controller->errorText(), std::nullopt);
    // Submitting with nothing picked sets an error instead of posting.
    run(controller->submit());
    EXPECT_EQ(controller->errorText(), u"Файл таңдалмады"_s);
    pick(*controller, MediaInsertType::InlineImage, file(u"a.png"_s, "png-bytes"));
    EXPECT_EQ(controller->selectedType(), MediaInsertType::InlineImage);
    EXPECT_EQ(controller->pickedImage(), QByteArray("png-bytes"));
    EXPECT_EQ(dialogs.openRequests.last().filters.first().label, u"Суреттер"_s);
    std::optional<MediaInsertResult> result;
    QObject::connect(controller.get(), &MediaInsertController::completed,
        [&result](const MediaInsertResult &given) { result = given; });
    run(controller->submit());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->type, MediaInsertType::InlineImage);
    EXPECT_EQ(result->url, session.api.primaryBaseUrl() + u"/uploads/a.png"_s);
    EXPECT_EQ(result->fileName, u"a.png"_s);
    // The default upload media type is reported even for an image.
    EXPECT_EQ(result->mediaType, u"video"_s);

    // Replaces the earlier answer for this path. A successful reply without filePath counts as a
    // failed upload, and the pick from before is still there to submit again.
    backEnd.route("POST", u"/api/Uploads/image"_s, StandInAnswer::json(R"({"other":1})"));
    run(controller->submit());
    EXPECT_EQ(controller->errorText(), u"Жүктеу қатесі: Exception: Сурет жүктелмеді"_s);

    // Queued by hand because this pick is meant to fail: an empty file is treated as unreadable
    // and does not displace the image picked earlier.
    dialogs.answers.push_back({file(u"empty.png"_s, {})});
    run(controller->pickMedia(MediaInsertType::Thumbnail));
    EXPECT_EQ(controller->errorText(), u"Файл оқылмады"_s);
    EXPECT_EQ(controller->pickedImage(), QByteArray("png-bytes")); // the earlier pick stays
}

} // namespace
} // namespace media_insert_controller_test
