/*
 * Puts the offline bundle question by handing the fixed home texts to the shared confirm dialog
 * and returning that dialog's task as its own.
 */
#include "app/screens/home/offline_bundle_prompt.h"

#include "app/services/home/home_texts.h"
#include "app/widgets/kit/confirm_dialog.h"

QCoro::Task<bool> askOfflineBundleDownload(QWidget *context)
{
    return showConfirmDialog(context,
        ConfirmDialogTexts {.title = HomeTexts::bundleDialogTitle,
            .text = HomeTexts::bundleDialogText,
            .cancel = HomeTexts::bundleDialogLater,
            .confirm = HomeTexts::bundleDialogYes,
            .destructive = false});
}
