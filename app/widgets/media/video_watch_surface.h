#pragma once

#include "app/utils/async/subscription.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BusyRing;
class PictureSourceLoader;
class QLabel;
class QSlider;
class QToolButton;
class ResilientNetworkImage;
class VideoPlayer;

// The video watch screen's 16:9 player area: the thumbnail backdrop under a veil while a source loads or when
// none plays, the web view of a platform page (veiled until it is ready), or the native player's picture with
// its controls (back and forward ten seconds, play/pause, a draggable progress bar, the times). It draws the
// state it is given and reports the controls' use.
class VideoWatchSurface : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Loading, Web, Native, Idle };

    struct Events {
        std::function<void(std::chrono::milliseconds offset)> seekBy;
        std::function<void(std::chrono::milliseconds position)> seekTo;
        std::function<void()> toggle;
    };

    VideoWatchSurface(PictureSourceLoader &pictures, Events events, QWidget *parent = nullptr);
    ~VideoWatchSurface() override;

    // Local bytes win over the address; with neither, the green gradient.
    void setBackdrop(const std::optional<QByteArray> &bytes, const std::optional<QString> &url);
    void showLoading();
    // The view stays the caller's; it is shown over the whole area.
    void showWeb(QWidget *view, bool ready);
    void showNative(std::shared_ptr<VideoPlayer> player);
    void showIdle();

    Mode mode() const { return m_mode; }
    // The time text under the native picture ("00:04 / 01:00").
    QString timeText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {430, 242}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void setVeil(double alpha, bool ring, bool playIcon);
    void updateControls();

    Events m_events;
    Mode m_mode = Mode::Loading;
    QImage m_backdropBytes;
    bool m_hasBackdropUrl = false;
    ResilientNetworkImage *m_backdrop;
    QWidget *m_veil;
    BusyRing *m_ring;
    QLabel *m_playIcon;
    QPointer<QWidget> m_web;
    std::shared_ptr<VideoPlayer> m_player;
    Subscription m_playerChanges;
    QWidget *m_controls;
    QSlider *m_progress;
    QToolButton *m_back;
    QToolButton *m_toggle;
    QToolButton *m_forward;
    QLabel *m_time;
    double m_veilAlpha = 0.32;
};
