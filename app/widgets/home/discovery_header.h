#pragma once

#include <QWidget>
#include <functional>

class SettingsController;

// The top of the discovery view: the brand row (sound switch, script toggle and, when saving is offered, the
// "Қосымша" menu), the search bar and the three-segment tab bar.
class DiscoveryHeader : public QWidget {
public:
    struct Actions {
        std::function<void()> openSearch;
        std::function<void()> openCatalog;
        std::function<void()> openMyBooks;
        // None: no "Қосымша" menu.
        std::function<void()> saveScreenshot;
    };

    DiscoveryHeader(Actions actions, SettingsController *settings, bool dark, QWidget *parent = nullptr);

private:
    QWidget *brandRow(SettingsController *settings, bool dark);
    QWidget *searchBar(bool dark);
    QWidget *tabs(bool dark);

    Actions m_actions;
};
