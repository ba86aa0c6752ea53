#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"

#include <QWidget>
#include <functional>
#include <memory>

class Destinations;

using VideoDubTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
// The destinations on the navigator that holds the page.
using VideoDubDestinations = std::function<std::unique_ptr<Destinations>(QWidget *page)>;

// The card through which the AI tab opens the dubbing screen: a film icon, the title and a line on what it does,
// on the dark green gradient. A tap opens the screen with a configuration made from the settings above the card.
class VideoDubEntry : public QWidget {
public:
    VideoDubEntry(
        VideoDubTokenProvider authTokenProvider, VideoDubDestinations destinations, QWidget *parent = nullptr);

    // Opens the dubbing screen; when the page cannot be made, says so in a snack bar and stays.
    QCoro::Task<> open();
    // The screen's configuration: the primary base, the token, the script setting above the card, sign-in.
    VideoDubConfig makeConfig();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    VideoDubTokenProvider m_authTokenProvider;
    VideoDubDestinations m_destinations;
};

// The tile over the user's token; `destinations` null: the window's navigator.
VideoDubEntry *buildVideoDubEntry(
    VideoDubTokenProvider authTokenProvider, VideoDubDestinations destinations = {}, QWidget *parent = nullptr);
