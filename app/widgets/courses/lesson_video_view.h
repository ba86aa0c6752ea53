#pragma once

#include "app/platform/players/video_player.h"

#include <QWidget>
#include <memory>

class BusyRing;
class QLabel;

// The lesson video's controls layer view: the player's picture at the given aspect ratio with rounded corners, a
// black box with a ring until the first frame, and "Видео ашылмады" with the player's words when playback fails.
class LessonVideoView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kCornerRadius = 12;

    // A null player shows the loading box.
    LessonVideoView(std::shared_ptr<VideoPlayer> player, double aspectRatio, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Whether the loading ring shows: no player or no frame yet.
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<VideoPlayer> m_player;
    double m_aspectRatio;
    void showPlayerState();

    Subscription m_changes;
    BusyRing *m_ring;
    QWidget *m_errorView;
    QLabel *m_errorText;
};
