/*
 * Builds MediaInsertDialog with fakes for files, network, video and time, then checks which
 * controls its options bring up and how a picked file reaches the preview. The fixture owns the
 * fakes that a test needs to steer, and make() wires them into the dialog's controller. A test
 * either clicks a button and runs the pending events, or awaits a controller task with runTask.
 * Widgets are found by object name.
 */
#include "app/config/api_config.h"
#include "app/platform/system/process_runner.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/widgets/media/media_insert_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_video_player.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_insert_dialog_test {
namespace {

// Returns exit code 1 at once without starting a process, so the tests do not depend on what is
// installed.
class NoFfmpeg final : public ProcessRunner {
public:
    QCoro::Task<int> run(QString, QStringList) override { co_return 1; }
};

class MediaInsertDialogTest : public testing::Test {
protected:
    // Call it inside the test body: the returned dialog is then destroyed before the fixture's
    // clock, settings and file dialogs that it was built with.
    std::unique_ptr<MediaInsertDialog> make(MediaInsertOptions options)
    {
        // Both upload services share this one client.
        auto client = std::make_shared<FakeHttpClient>();
        MediaInsertController::Dependencies dependencies {dialogs,
            std::make_unique<ImageUploadService>(client, api),
            std::make_unique<MediaUploadService>(MediaUploadService::Context {client, api, clock, {}}),
            std::make_unique<DesktopVideoPreparation>(
                DesktopVideoPreparation::Dependencies {std::make_shared<NoFfmpeg>(), clock, {u"ffmpeg"_s}}),
            FakeVideoPlayer::factory(std::make_shared<FakeVideoPlayer::Log>()), api, clock, {}};
        // The dependencies hold unique pointers, so they can be moved but not copied.
        return std::make_unique<MediaInsertDialog>(std::move(dependencies), std::move(options));
    }

    // The default type suits checks of visibility alone. A wrong name or type gives null, and the
    // callers use the result directly, so the name must exist in the dialog.
    template<typename T = QWidget>
    static T *child(QWidget &dialog, const QString &name)
    {
        return dialog.findChild<T *>(name);
    }

    FakeClock clock;
    ApiConfig api;
    FakeFileDialogs dialogs;
    // The folder and the picture saved in it are removed when the fixture goes.
    QTemporaryDir folder;
};

TEST_F(MediaInsertDialogTest, AudioModeOffersOneAudioButtonAndNoVideoControls)
{
    MediaInsertOptions options;
    options.allowedTypes = {MediaInsertType::Video};
    options.initialType = MediaInsertType::Video;
    options.enableVideoPublishingWorkflow = true;
    // This overrides the three video options above, and must do so despite the spaces and the
    // capitals.
    options.uploadMediaType = u"  AUDIO "_s;
    const auto dialog = make(options);
    // isVisible() is false for every child of a dialog that is not shown, so without this the two
    // hidden checks would prove nothing.
    dialog->show();
    QList<QPushButton *> types;
    // The other buttons of the dialog are sorted out by name prefix, leaving the type choices to
    // count.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->objectName().startsWith(u"media-insert-type-"_s))
            types.append(button);
    }
    ASSERT_EQ(types.size(), 1);
    EXPECT_EQ(types[0]->text(), u"Аудио қосу"_s);
    EXPECT_TRUE(child<QLabel>(*dialog, u"media-insert-helper"_s)->text().startsWith(u"Аудионы"_s));
    EXPECT_EQ(child<QPushButton>(*dialog, u"media-insert-pick"_s)->text(), u"Компьютерден аудио таңдау"_s);
    EXPECT_FALSE(child(*dialog, u"media-insert-youtube"_s)->isVisible());
    EXPECT_FALSE(child(*dialog, u"media-insert-frames"_s)->isVisible());
    EXPECT_TRUE(child(*dialog, u"media-insert-metadata"_s)->isVisible());
}

TEST_F(MediaInsertDialogTest, TheFakesPickReachesThePreviewAndTheFileLine)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = folder.filePath(u"сурет.png"_s);
    // The format follows from the .png ending; the name is Cyrillic so that such file names are
    // covered too.
    ASSERT_TRUE(image.save(path));
    const auto dialog = make({});
    dialog->show();
    EXPECT_EQ(child<QLabel>(*dialog, u"media-insert-file-name"_s)->text(), u"Файл таңдалмады"_s);
    // A cancelled pick still selects its type.
    child<QPushButton>(*dialog, u"media-insert-type-inlineImage"_s)->click();
    // The click starts the pick, and this lets it run as far as the file dialog. No answer is
    // queued, which is how the fake cancels.
    runPendingEvents();
    EXPECT_EQ(dialogs.openRequests.size(), 1);
    EXPECT_TRUE(child<QPushButton>(*dialog, u"media-insert-type-inlineImage"_s)->isChecked());
    // The answer must be queued before the pick starts, since the fake dialog replies from this
    // list.
    dialogs.answers.push_back({path});
    // Goes through the controller instead of the button, because the returned task can be awaited
    // to its end.
    runTask(clock, dialog->controller().pickMedia(MediaInsertType::InlineImage));
    ASSERT_TRUE(dialog->controller().hasPick());
    // The name alone is shown, without the folder.
    EXPECT_EQ(child<QLabel>(*dialog, u"media-insert-file-name"_s)->text(), u"сурет.png"_s);
    EXPECT_TRUE(child(*dialog, u"media-insert-image"_s)->isVisible());
    EXPECT_TRUE(child(*dialog, u"media-insert-crop"_s)->isVisible());
}

} // namespace
} // namespace media_insert_dialog_test
