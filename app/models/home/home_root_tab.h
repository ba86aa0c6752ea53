#pragma once

#include <QString>
#include <array>

// The four root tabs in bar order: the index is the position in the root navigation bar and in the home page's
// stack of tab screens.
enum class HomeRootTab { Home = 0, Media = 1, Ai = 2, Profile = 3 };

inline constexpr std::array<HomeRootTab, 4> kHomeRootTabs {
    HomeRootTab::Home, HomeRootTab::Media, HomeRootTab::Ai, HomeRootTab::Profile};

inline constexpr int homeRootTabIndex(HomeRootTab tab)
{
    return static_cast<int>(tab);
}

// "HomeRootTab." and the value's name, the form logs and stored states use.
QString homeRootTabName(HomeRootTab tab);
