#pragma once

#include <QWidget>
#include <functional>
#include <optional>

// The orange card shown under the discovery view's tabs while the first loads take long: a heading, the last
// failure's text, "Қайта жүктеу", the China chip, and either the network report or the offline bundle button.
class SlowNetworkHintCard : public QWidget {
public:
    struct State {
        std::optional<QString> displayErrorMessage;
        bool chinaDefaultOffline = false;
        // The report instead of the offline bundle.
        bool reportMode = false;
        bool reporting = false;
        bool preparingOfflineBundle = false;

        bool operator==(const State &) const = default;
    };
    struct Actions {
        std::function<void()> reload;
        std::function<void()> report;
        std::function<void()> prepareOfflineBundle;
    };

    SlowNetworkHintCard(State state, Actions actions, bool dark, QWidget *parent = nullptr);
};
