/*
 * Runs a desktop update against a scripted installer on a fake clock and checks what the user sees
 * and when. launch() hands DesktopUpdateLaunch::run three steps: download, cancel and install. The
 * download step records the open dialog and its text, the cancel step sets a flag that the
 * download reads after its delays, and the install step notes the path and the time. messages()
 * then empties the window's snack bar queue, so the notices can be compared in order.
 */
#include "app/screens/home/desktop_update_launch.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/update/update_download_dialog.h"
#include "app/widgets/update/update_texts.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace desktop_update_launch_test {
namespace {

// A download that reports 0.426 after one second and ends after two with the scripted file; a cancel ends it at
// once without one, as the installer's does.
struct FakeInstaller {
    FakeClock &clock;
    std::optional<QString> file = u"/updates/Zelmora-2.5.0.tar.gz"_s;
    bool installerStarts = true;
    bool cancelled = false;
    QStringList installed;
    std::optional<qint64> installedAtMs;
    // Clears itself when the dialog is destroyed, which is how a test sees that it was closed.
    QPointer<UpdateDownloadDialog> dialogSeen;
    QString textAtProgress;

    DesktopUpdateLaunch::Steps steps(QWidget *window)
    {
        return {
            [this, window](UpdateInfo, std::function<void(double)> progress) -> QCoro::Task<std::optional<QString>> {
                dialogSeen = window->findChild<UpdateDownloadDialog *>();
                co_await clock.delay(1s);
                // A cancel at 500 ms is noticed here at 1000 ms, before progress is reported.
                if (cancelled)
                    co_return std::nullopt;
                progress(0.426);
                if (dialogSeen)
                    textAtProgress = dialogSeen->progressText();
                co_await clock.delay(1s);
                // The conditional yields a copy, so file keeps its value for the test to compare.
                co_return cancelled ? std::nullopt : file;
            },
            [this] { cancelled = true; },
            [this](QString path) -> QCoro::Task<bool> {
                installed.append(path);
                installedAtMs = clock.steadyMicros() / 1000;
                co_return installerStarts;
            },
        };
    }
};

class DesktopUpdateLaunchTest : public testing::Test {
protected:
    DesktopUpdateLaunchTest() { SnackBarHost::setClock(&clock); }
    // The snack bar clock is static, so it must stop pointing at this fixture's clock before that
    // member dies.
    ~DesktopUpdateLaunchTest() override { SnackBarHost::setClock(&programClock()); }

    void launch() { runTask(clock, DesktopUpdateLaunch::run(&window, clock, UpdateInfo {}, installer.steps(&window))); }

    // Dismisses while it reads, so a second call starts from an empty queue.
    QStringList messages()
    {
        QStringList texts;
        SnackBarHost *host = SnackBarHost::of(&window);
        while (host->current()) {
            texts.append(host->current()->content().message);
            host->dismissCurrent();
        }
        return texts;
    }

    // Declared before installer, which keeps a reference to it.
    FakeClock clock;
    QWidget window;
    FakeInstaller installer {clock};
};

} // namespace

TEST_F(DesktopUpdateLaunchTest, ShowsProgressThenAnnouncesAndInstallsAfterTheWait)
{
    const qint64 startMs = clock.steadyMicros() / 1000;
    launch();

    ASSERT_TRUE(installer.dialogSeen.isNull()) << "the dialog is closed";
    EXPECT_EQ(installer.textAtProgress, u"43%"_s);
    EXPECT_EQ(installer.installed, QStringList {*installer.file});
    // 2000 ms of download plus a 600 ms wait between the announcement and the install step.
    EXPECT_EQ(*installer.installedAtMs - startMs, 2600);
    EXPECT_EQ(messages(), QStringList {UpdateTexts::installing});
}

TEST_F(DesktopUpdateLaunchTest, ReportsFailuresInRed)
{
    const struct {
        const char *name;
        std::optional<QString> file;
        bool installerStarts;
        QStringList messages;
    } rows[] = {
        {"noFile", std::nullopt, true, {UpdateTexts::downloadFailed}},
        {"installerRefused", u"/updates/x.tar.gz"_s, false, {UpdateTexts::installing, UpdateTexts::installNotStarted}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        installer.file = row.file;
        installer.installerStarts = row.installerStarts;

        launch();

        EXPECT_EQ(messages(), row.messages);
    }
}

TEST_F(DesktopUpdateLaunchTest, CancellingClosesTheDialogSilently)
{
    // Set before launch(), which runs the update to its end. At 500 ms the first progress report,
    // due at 1000 ms, has not come, so the text is still the preparing one.
    const ClockTimer press = clock.singleShot(500ms, [this] {
        ASSERT_TRUE(installer.dialogSeen);
        EXPECT_EQ(installer.dialogSeen->progressText(), UpdateTexts::preparing);
        installer.dialogSeen->findChild<QPushButton *>(u"updateDownloadCancel"_s)->click();
    });

    launch();

    EXPECT_TRUE(installer.cancelled);
    EXPECT_TRUE(installer.installed.isEmpty());
    // A cancelled download also yields no file, yet it must not be reported as a failed one.
    EXPECT_EQ(messages(), QStringList());
}

} // namespace desktop_update_launch_test
