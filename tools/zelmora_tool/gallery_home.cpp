#include "gallery_home.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/home/home_page.h"
#include "app/screens/home/offline_bundle_prompt.h"
#include "app/widgets/home/home_root_navigation_bar.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace galleryHome {

QWidget *navigationBar(HomeRootTab current, QWidget *parent)
{
    // The picture shows where the pill rests, not a frame of its slide.
    const bool reduceMotion = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true);
    auto *bar = new HomeRootNavigationBar(nullptr, parent);
    bar->setCurrentTab(current);
    bar->refresh();
    ReduceMotion::setEnabled(reduceMotion);
    return bar;
}

QWidget *offlineBundleDialog(QWidget *parent)
{
    // The question waits for an answer that never comes; its task is kept (never destroyed, to the end of the run)
    // so the dialog stays as the page asks.
    static auto &asking = *new std::vector<std::unique_ptr<QCoro::Task<bool>>>;
    asking.push_back(std::make_unique<QCoro::Task<bool>>(askOfflineBundleDownload(parent)));
    auto *dialog = parent->window()->findChild<QDialog *>(u"confirm-dialog"_s);
    if (!dialog)
        return new QWidget(parent);
    dialog->setParent(parent, Qt::Widget);
    return dialog;
}

QWidget *homePage(QWidget *parent, int height, bool withUpdateCard)
{
    static SystemClock clock;
    HomeUpdateController::Actions actions;
    actions.check = [withUpdateCard](bool) -> QCoro::Task<std::optional<UpdateInfo>> {
        if (!withUpdateCard)
            co_return std::nullopt;
        co_return std::optional<UpdateInfo>(UpdateInfo {.version = u"2.5.0"_s,
            .buildNumber = 61,
            .releaseNotes = u"## Жаңа\n- Басты беттің төменгі навигациясы\n- Офлайн сөре"_s,
            .isForceUpdate = false,
            .sha256 = u"9f2c"_s});
    };
    auto *page = new HomePage(clock, HomePage::Services {actions}, parent);
    page->setMinimumHeight(height);
    UserModel editor;
    editor.id = u"7"_s;
    editor.roles = {u"editor"_s};
    page->controller().applyCurrentUser(editor);
    // The check answers at once: the card is up before the picture is taken.
    QCoro::Task<> checking = page->updates()->checkForUpdates();
    Q_UNUSED(checking);
    ScriptTexts::refresh(page);
    return page;
}

} // namespace galleryHome
