#pragma once

#include "app/utils/async/subscription.h"

#include <QWidget>
#include <memory>

class QToolButton;
class VideoPlayer;

// Draws a preview player's frames at the video's own proportions, with a play and pause button in the middle.
class MediaVideoPreview : public QWidget {
    Q_OBJECT

public:
    explicit MediaVideoPreview(QWidget *parent = nullptr);

    // The player to draw; null draws nothing. `ready`: the button is shown.
    void setPlayer(std::shared_ptr<VideoPlayer> player, bool ready);

signals:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateButton();

    std::shared_ptr<VideoPlayer> m_player;
    Subscription m_changes;
    QToolButton *m_toggle;
};
