/*
 * Brings the insert dialog and the banner cropper into a chosen state by calling their own
 * asynchronous methods and pumping events until these settle. File picks come from a queue of
 * prepared answers, ffmpeg is replaced by a runner that paints its output, and requests wait
 * without end. The dialogs object and the picked files are shared between calls, so an answer has
 * to be queued before each pick. Submissions that may still be waiting are parked in vectors that
 * are not freed.
 */
#include "gallery_uploads.h"

#include "app/config/api_config.h"
#include "app/platform/files/file_dialogs.h"
#include "app/platform/system/process_runner.h"
#include "app/platform/system/system_clock.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/utils/async/completion_gate.h"
#include "app/widgets/media/banner_cropper_dialog.h"
#include "app/widgets/media/media_insert_dialog.h"
#include "offline_media.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace galleryUploads {
namespace {

// The buffer writes straight into bytes, which stays empty if the image cannot be encoded in that
// format.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The files the pictures pick; they stay while the gallery draws.
struct Files {
    // Must stay the first member: members are initialised in order of declaration, and the paths
    // below are built from it.
    QTemporaryDir folder;
    QString video = folder.filePath(u"dala_sapary-2024.mp4"_s);
    QString audio = folder.filePath(u"abai_olenderi.mp3"_s);
    QString cover = folder.filePath(u"cover.jpg"_s);

    Files()
    {
        // Video and audio are 4096 filler bytes, enough for a file that exists and has a size. The
        // cover is a real JPEG.
        for (const QString &path : {video, audio}) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, 'm'));
        }
        offlineMedia::landscape({360, 220}, QColor(0xE8, 0x9F, 0x5C), QColor(0x6B, 0x7B, 0x3A)).save(cover, "JPEG");
    }
};

Files &files()
{
    static auto *made = new Files;
    return *made;
}

class AnsweringDialogs final : public FileDialogs {
public:
    // Each openFile takes one answer from the front; with none left it answers as a cancelled
    // dialog does.
    QStringList answers;

    QCoro::Task<std::optional<QString>> openFile(QWidget *, OpenFileRequest) override
    {
        if (answers.isEmpty())
            co_return std::nullopt;
        co_return answers.takeFirst();
    }
    QCoro::Task<QStringList> openFiles(QWidget *, OpenFileRequest) override { co_return QStringList {}; }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, SaveFileRequest) override { co_return std::nullopt; }
};

// Frames in five tints of the steppe; a compressed copy a quarter of the size.
class PaintingFfmpeg final : public ProcessRunner {
public:
    QCoro::Task<int> run(QString, QStringList arguments) override
    {
        // This check has to come first, because the last argument is otherwise taken as the output
        // path and a version query has none.
        if (arguments == QStringList {u"-version"_s})
            co_return 0;
        QFile output(arguments.last());
        if (!output.open(QIODevice::WriteOnly))
            co_return 1;
        if (arguments.contains(u"-frames:v"_s)) {
            // The third argument is read as a number and sets the tint: 2.5 gives a shade of 50,
            // so the first colour goes through darker(150) and the second through lighter(150). A
            // frame command therefore needs at least three arguments.
            const int shade = int(arguments[2].toDouble() * 20);
            output.write(encoded(offlineMedia::landscape({320, 180}, QColor(0x6F, 0xA8, 0xDC).darker(100 + shade),
                                     QColor(0x5B, 0x8C, 0x3A).lighter(100 + shade)),
                "JPEG"));
        } else {
            output.write(QByteArray(1024, 'c'));
        }
        co_return 0;
    }
};

// A back end whose answers never come: the upload waits at its second stage to the end of the run.
class SilentClient final : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest) override
    {
        // Nothing here opens this gate, so the empty response after the wait only satisfies the
        // return type. It is allocated and not freed, so that requests still waiting at exit keep
        // a valid gate.
        static CompletionGate &never = *new CompletionGate;
        co_await never.wait();
        co_return HttpResponse {};
    }
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest) override
    {
        static CompletionGate &never = *new CompletionGate;
        co_await never.wait();
        co_return std::unique_ptr<HttpStream> {};
    }
};

// Runs events, and lets workers (file reads, decoding) finish, until the state is reached.
void settle(const std::function<bool()> &done)
{
    // Bounded, so a state that is not reached cannot hang the gallery: at most 400 turns, each
    // waiting up to 20 ms for busy workers, or about 8 seconds of waiting. It returns either way.
    for (int turn = 0; turn < 400 && !done(); ++turn) {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone(20);
    }
    // One more pass delivers events queued by the step that made the condition true.
    QCoreApplication::processEvents();
}

} // namespace

QWidget *insertDialog(InsertState state, bool dark)
{
    (void)dark;
    // Static, because the dialog returned goes on using them after this function ends.
    static SystemClock clock;
    static ApiConfig api;
    static auto *dialogs = new AnsweringDialogs;
    auto client = std::make_shared<SilentClient>();
    MediaInsertOptions options;
    // The audio picture also runs in video mode: its type is Video as well, and only
    // uploadMediaType tells the two apart.
    if (state != InsertState::Default) {
        options.allowedTypes = {MediaInsertType::Video};
        options.initialType = MediaInsertType::Video;
        options.enableVideoPublishingWorkflow = true;
        options.enableLibraryMetadata = true;
        options.uploadMediaType = state == InsertState::AudioCover ? u"audio"_s : u"video"_s;
    }
    // Without a token the submit ends in the error that the Error picture shows.
    const bool withToken = state != InsertState::Error;
    options.tokenResolver = [withToken]() -> QCoro::Task<std::optional<QString>> {
        if (withToken)
            co_return u"gallery"_s;
        co_return std::nullopt;
    };
    MediaInsertController::Dependencies dependencies {*dialogs, std::make_unique<ImageUploadService>(client, api),
        std::make_unique<MediaUploadService>(MediaUploadService::Context {client, api, clock, {}}),
        std::make_unique<DesktopVideoPreparation>(
            DesktopVideoPreparation::Dependencies {std::make_shared<PaintingFfmpeg>(), clock, {u"ffmpeg"_s}}),
        offlineMedia::stillVideoPlayers(), api, clock, {}};
    auto *dialog = new MediaInsertDialog(std::move(dependencies), std::move(options));
    // Drops the dialog's own window, so that it can be laid out and drawn like any other widget.
    dialog->setWindowFlags(Qt::Widget);
    // Its content scrolls inside it: the picture gives it the room the whole form needs.
    dialog->setMinimumHeight(state == InsertState::Default ? 640 : 1500);
    MediaInsertController &controller = dialog->controller();
    if (state == InsertState::Default)
        return dialog;
    const bool audio = state == InsertState::AudioCover;
    // Assigned rather than appended, so no answer left from an earlier picture can be picked.
    dialogs->answers = {audio ? files().audio : files().video};
    QCoro::Task<> picking = controller.pickMedia(MediaInsertType::Video);
    settle([&] { return picking.isReady(); });
    if (audio) {
        // The media pick has used up the first answer, so the cover needs one of its own.
        dialogs->answers = {files().cover};
        QCoro::Task<> covering = controller.pickManualCover();
        settle([&] { return covering.isReady(); });
        controller.setTopic(u"Поэзия"_s);
        QCoro::Task<> submitting = controller.submit();
        // Waits for progress and not for the task, since the silent client keeps the submit from
        // finishing.
        settle([&] { return controller.uploadProgress().has_value(); });
        static auto *parked = new std::vector<QCoro::Task<>>;
        // The submit is still waiting, so its task is kept here and not dropped when the function
        // returns.
        parked->push_back(std::move(submitting));
    } else if (state == InsertState::VideoUploading || state == InsertState::Error) {
        controller.setYoutube(u"https://youtu.be/dQw4w9WgXcQ"_s);
        QCoro::Task<> submitting = controller.submit();
        // Two ways out: without a token the submit finishes by itself, while a real upload reports
        // progress and then stays waiting.
        settle([&] { return submitting.isReady() || controller.uploadProgress().has_value(); });
        static auto *parked = new std::vector<QCoro::Task<>>;
        parked->push_back(std::move(submitting));
    }
    return dialog;
}

// Error feeds bytes that are no image, so decoding fails for real. The ratio 1.6 equals 1200 /
// 750, so these values change together; the 1600 by 900 source is wider than that, which leaves
// something to crop.
QWidget *cropper(CropperState state)
{
    const QByteArray bytes = state == CropperState::Grid
        ? encoded(offlineMedia::landscape({1600, 900}, QColor(0x6F, 0xA8, 0xDC), QColor(0x5B, 0x8C, 0x3A)), "PNG")
        : QByteArray("not a picture");
    auto *dialog = new BannerCropperDialog({bytes, 1.6, u"Суретті кесу"_s, 1200, 750, 90});
    dialog->setWindowFlags(Qt::Widget);
    dialog->resize(428, 560);
    QCoro::Task<> decoding = dialog->decodeImage();
    // The decoding is waited for, so the dialog already holds its image or its error when it is
    // returned.
    settle([&] { return decoding.isReady(); });
    return dialog;
}

} // namespace galleryUploads
