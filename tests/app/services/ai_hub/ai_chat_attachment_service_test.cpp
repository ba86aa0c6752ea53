/*
 * Drives the chat's attachment picking and media copying with scripted file dialogs, a fake clock
 * and real files in a temporary folder. A test queues the dialog's answer, then runs the service's
 * coroutine to its end with runTask; with the queue empty, the dialog counts as cancelled.
 * Accepted media is copied into a folder of its own under the private temporary folder and stays
 * there until release() is run. The checks for leftovers look at that whole folder, so a copy left
 * unreleased would show up in them.
 */
#include "app/services/ai_hub/ai_chat_attachment_service.h"
#include "app/utils/errors/user_error.h"
#include "engine/private_temp_dir.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ai_chat_attachment_service_test {
namespace {

class AiChatAttachmentServiceTest : public testing::Test {
protected:
    // Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value. The
    // file closes, and so flushes its bytes, when it leaves scope, before the caller hands the
    // path on.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The chat copies' folders now in the private temporary folder.
    QStringList copyFolders() const
    {
        return QDir(privateTempDir()).entryList({u"chat_audio_*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The failure's sentence, "cancelled", or the copy's name.
    QString pick(bool videoOnly)
    {
        try {
            const std::shared_ptr<AiChatMediaAttachment> picked = runTask(clock, service.pickMediaFile(videoOnly));
            if (!picked)
                return u"cancelled"_s;
            // Releasing here lets callers expect no copy folder after a successful pick too. The
            // shared pointer keeps the attachment alive, so its name can still be read afterwards.
            runTask(clock, picked->release());
            return picked->name;
        } catch (const UserError &error) {
            return error.message();
        }
    }

    FakeClock clock;
    QTemporaryDir folder;
    FakeFileDialogs dialogs;
    // Declared after dialogs because members are built in declaration order and the service takes
    // the dialogs in its constructor.
    AiChatAttachmentService service {dialogs};
};

TEST_F(AiChatAttachmentServiceTest, PicksAtMostTheWantedImagesWithTheirBytes)
{
    EXPECT_TRUE(runTask(clock, service.pickImages(0)).isEmpty());
    EXPECT_TRUE(dialogs.openRequests.isEmpty()) << "no dialog for no images";

    QStringList paths;
    // Five paths come back although two are wanted: the service has to cut the list itself,
    // keeping the first two in the dialog's order.
    for (int i = 1; i <= 5; ++i)
        paths.append(write(u"p%1.jpg"_s.arg(i), QByteArray("image ") + QByteArray::number(i)));
    dialogs.answers.push_back(paths);
    const QList<AiChatPickedImage> images = runTask(clock, service.pickImages(2));
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].name, u"p1.jpg"_s);
    EXPECT_EQ(images[1].path, paths[1]);
    EXPECT_EQ(images[1].bytes, QByteArray("image 2"));
    EXPECT_TRUE(runTask(clock, service.pickImages(3)).isEmpty()) << "a cancelled dialog";
}

TEST_F(AiChatAttachmentServiceTest, AcceptsOnlyAudioAndVideoByTheirExtension)
{
    // The extension is matched without regard to case and the name is kept as written. A
    // video-only pick refuses audio with the same sentence as a document, and "mp3" without a dot
    // has no extension at all.
    const struct {
        const char *name;
        QString file;
        bool videoOnly;
        QString outcome;
    } rows[] = {
        {"upperCaseAudio", u"Ән.MP3"_s, false, u"Ән.MP3"_s},
        {"audioWhenVideoOnly", u"Ән.MP3"_s, true, u"Аудио немесе видео файлын таңдаңыз."_s},
        {"videoWhenVideoOnly", u"clip.webm"_s, true, u"clip.webm"_s},
        {"noDot", u"mp3"_s, false, u"Аудио немесе видео файлын таңдаңыз."_s},
        {"document", u"notes.pdf"_s, false, u"Аудио немесе видео файлын таңдаңыз."_s},
        {"empty", u"silence.wav"_s, false, u"Таңдалған файл бос."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // silence.wav gets zero bytes, so it passes the extension check and is refused for being
        // empty.
        dialogs.answers.push_back({write(row.file, row.file == u"silence.wav"_s ? QByteArray() : "sound")});
        EXPECT_EQ(pick(row.videoOnly), row.outcome);
        EXPECT_TRUE(copyFolders().isEmpty()) << "released or never kept";
    }
    // The six rows have used up the queued answers, so this dialog is cancelled.
    EXPECT_EQ(pick(false), u"cancelled"_s);
}

TEST_F(AiChatAttachmentServiceTest, APreparedCopyIsPrivateAndReleasedOnce)
{
    const QString source = write(u"voice.m4a"_s, "sound bytes");
    // The source is given as a file URL and the name with folder parts; just the name's last
    // component is kept.
    const auto attachment
        = runTask(clock, prepareChatMedia(QUrl::fromLocalFile(source).toString(), u"../../x/Дауыс 1.m4a"_s, false));
    EXPECT_EQ(attachment->name, u"Дауыс 1.m4a"_s);
    // "sound bytes" is 5 + 1 + 5 = 11 bytes.
    EXPECT_EQ(attachment->sizeBytes, 11);
    EXPECT_FALSE(attachment->isVideo);
    EXPECT_EQ(attachment->durationSeconds, 0.0) << "no probe was given";
    const QFileInfo copy(attachment->path);
    EXPECT_TRUE(copy.isFile());
    EXPECT_TRUE(copy.dir().dirName().startsWith(u"chat_audio_"_s));
    EXPECT_EQ(copy.dir().absolutePath(), QDir(privateTempDir()).absoluteFilePath(copy.dir().dirName()));
    // Neither the group nor others may read the copy's folder.
    EXPECT_EQ(QFile::permissions(copy.dir().absolutePath()) & (QFile::ReadOther | QFile::ReadGroup), 0);

    runTask(clock, attachment->release());
    EXPECT_FALSE(copy.dir().exists());
    // A folder of the same name made meanwhile stays: the second release does nothing.
    QDir().mkpath(copy.dir().absolutePath());
    runTask(clock, attachment->release());
    EXPECT_TRUE(copy.dir().exists());
    // The service leaves this folder alone, so the test removes it, or copyFolders() would report
    // it later.
    QDir(copy.dir().absolutePath()).removeRecursively();

    // The source is a plain path this time, and the probe throws. A failed probe costs the
    // duration, which becomes 0, but not the copy.
    const auto probed = runTask(clock,
        prepareChatMedia(source, u"v.m4a"_s, true,
            [](QString) -> QCoro::Task<std::optional<double>> { throw std::runtime_error("unreadable"); }));
    EXPECT_EQ(probed->durationSeconds, 0.0);
    // Set by the caller's flag, not by the .m4a extension.
    EXPECT_TRUE(probed->isVideo);
    runTask(clock, probed->release());
}

TEST_F(AiChatAttachmentServiceTest, PicksOverTheirCeilingAreRefusedBeforeTheyAreReadOrCopied)
{
    // Sparse files: their size is stated, their bytes are never written.
    const auto sized = [this](const QString &name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    };
    // One image over the ceiling refuses the whole pick, even with a small one before it, and the
    // sentence names the file at fault.
    dialogs.answers.push_back(
        {write(u"small.jpg"_s, "image"), sized(u"үлкен сурет.jpg"_s, AiChatAttachmentService::kMaxImageBytes + 1)});
    try {
        runTask(clock, service.pickImages(6));
        ADD_FAILURE() << "read";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"үлкен сурет.jpg: сурет тым үлкен, ең көбі 50 МБ болуы керек"_s);
    }
    // The ceiling itself is allowed: kMaxImageBytes passes where one byte more was refused.
    dialogs.answers.push_back({sized(u"at-limit.jpg"_s, AiChatAttachmentService::kMaxImageBytes)});
    EXPECT_EQ(runTask(clock, service.pickImages(1)).size(), 1);

    dialogs.answers.push_back({sized(u"дәріс.mp4"_s, kMaxChatMediaBytes + 1)});
    EXPECT_EQ(pick(true), u"Файл тым үлкен: ең көбі 1 ГБ аудио немесе видео қосуға болады."_s);
    EXPECT_TRUE(copyFolders().isEmpty()) << "nothing was copied";
}

} // namespace
} // namespace ai_chat_attachment_service_test
