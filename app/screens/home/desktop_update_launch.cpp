/*
 * Runs an update as one coroutine: download under a modal dialog, announcement, short wait,
 * installation. The dialog's button and the coroutine share a LaunchState, through which a
 * cancellation reaches the code after the download. The page is watched by a guarded pointer,
 * while the clock is held by reference and must outlive the run.
 */
#include "app/screens/home/desktop_update_launch.h"

#include "app/utils/async/clock.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/update/update_card_style.h"
#include "app/widgets/update/update_download_dialog.h"
#include "app/widgets/update/update_texts.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

void showLaunchMessage(QWidget *page, const QString &text, QRgb colour, SnackBarContent::Icon icon)
{
    SnackBarHost::of(page)->enqueue({.message = text,
        .icon = icon,
        .background = QColor::fromRgba(colour),
        .duration = DesktopUpdateLaunch::kMessageDuration});
}

void showFailure(QWidget *page, const QString &text)
{
    showLaunchMessage(page, text, 0xFFF44336, SnackBarContent::Icon::ErrorOutline);
}

// What the dialog's button and the end of the download share.
struct LaunchState {
    bool cancelled = false;
    bool dialogClosed = false;
    QPointer<UpdateDownloadDialog> dialog;

    // Called from both the button and the coroutine; after a cancellation the second call does
    // nothing. The dialog is hidden at once but deleted later, because the button path is still
    // inside the dialog's own callback.
    void closeDialog()
    {
        if (dialogClosed)
            return;
        dialogClosed = true;
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    }
};

} // namespace

QCoro::Task<> DesktopUpdateLaunch::run(QWidget *pageWidget, Clock &clock, UpdateInfo info, Steps steps)
{
    const QPointer<QWidget> page = pageWidget;
    const auto state = std::make_shared<LaunchState>();
    state->dialog = new UpdateDownloadDialog(
        [state, cancel = steps.cancelDownload] {
            // Set before cancel() runs, so a download that ends inside that call already finds it
            // true.
            state->cancelled = true;
            if (cancel)
                cancel();
            state->closeDialog();
        },
        page);
    state->dialog->setWindowModality(Qt::WindowModal);
    state->dialog->show();

    std::optional<QString> file;
    try {
        // Progress may still arrive after the dialog was closed and deleted; the guarded pointer
        // is null by then.
        const QPointer<UpdateDownloadDialog> dialog = state->dialog;
        QCoro::Task<std::optional<QString>> downloading = steps.download(std::move(info), [dialog](double fraction) {
            if (dialog)
                dialog->setProgress(fraction);
        });
        file = co_await std::move(downloading);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Desktop update download error: "_s + QString::fromUtf8(error.what());
        // An exception ends as no file, so it takes the same failure message as a download that
        // returned none.
        file = std::nullopt;
    }
    if (!page) {
        state->closeDialog();
        co_return;
    }
    state->closeDialog();
    // A cancel seen now wins even over a finished download.
    if (state->cancelled)
        co_return;
    if (!file) {
        showFailure(page, UpdateTexts::downloadFailed);
        co_return;
    }
    showLaunchMessage(page, UpdateTexts::installing, UpdateCardStyle::blue.rgba(), SnackBarContent::Icon::InfoOutline);
    co_await clock.delay(kInstallDelay);
    QCoro::Task<bool> installing = steps.installAndRelaunch(*file);
    const bool started = co_await std::move(installing);
    if (!started && page)
        showFailure(page, UpdateTexts::installNotStarted);
}
