/*
 * Maps each root tab to its fixed text; the switch has no default, and a value outside the enum
 * gives an empty string.
 */
#include "app/models/home/home_root_tab.h"

QString homeRootTabName(HomeRootTab tab)
{
    switch (tab) {
    case HomeRootTab::Home:
        return QStringLiteral("HomeRootTab.home");
    case HomeRootTab::Media:
        return QStringLiteral("HomeRootTab.media");
    case HomeRootTab::Ai:
        return QStringLiteral("HomeRootTab.ai");
    case HomeRootTab::Profile:
        return QStringLiteral("HomeRootTab.profile");
    }
    return {};
}
