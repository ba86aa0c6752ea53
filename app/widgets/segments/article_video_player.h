#pragma once

#include "app/platform/players/video_player.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class BusyRing;
class MaterialIcon;
class Pressable;

// The inline player of a video segment: a loading box until its player has opened the address, then the video at
// its own aspect ratio with rounded corners and a play/pause button over it. A tap on the video shows or hides
// the button. Playback never starts by itself. Each address gets a player of its own; the previous one is
// released before the next opens, and a player that finishes opening after its address was replaced, or after
// the view went away, is released unseen.
class ArticleVideoPlayer : public QWidget {
    Q_OBJECT

public:
    using ErrorSink = std::function<void(std::exception_ptr)>;

    static constexpr qreal kCornerRadius = 14;

    // onError receives a failure to open (default: the global error handler).
    ArticleVideoPlayer(QUrl url, VideoPlayerFactory players, QWidget *parent = nullptr, ErrorSink onError = {});
    ~ArticleVideoPlayer() override;

    // Another address: the loading box again, then its own player.
    void setUrl(QUrl url);
    const QUrl &url() const { return m_url; }

    bool isInitialized() const { return m_initialized; }
    bool showsControls() const { return m_showControls; }
    // The player of the current address (none before the first one is made).
    VideoPlayer *controller() const { return m_controller.get(); }
    // The icon of the play/pause button.
    char16_t toggleIcon() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> initialize(QUrl url);
    void togglePlay();
    void updateView();
    double shownAspectRatio() const;

    QUrl m_url;
    VideoPlayerFactory m_players;
    ErrorSink m_onError;
    std::shared_ptr<VideoPlayer> m_controller;
    Subscription m_changes;
    bool m_initialized = false;
    bool m_showControls = true;
    BusyRing *m_busy;
    QWidget *m_overlay;
    Pressable *m_toggle;
    MaterialIcon *m_icon;
};
