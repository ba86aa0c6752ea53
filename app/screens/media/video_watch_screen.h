#pragma once

#include "app/controllers/media/video_watch_controller.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class UrlOpener;
class VideoWatchSurface;

// One uploaded video: the player area on top and its details below (administrators also get the platform chips,
// "open on the platform" and the debug trail). A thin page over VideoWatchController.
class VideoWatchScreen : public QWidget {
    Q_OBJECT

public:
    struct Openers {
        std::function<QCoro::Task<>(QWidget *context, QString articleId)> openArticle;
        // The browser; none: the desktop's.
        UrlOpener *urlOpener = nullptr;
        // The delete question; none: the shared confirmation dialog.
        WatchDeleteFlow::Confirm confirm;
    };

    VideoWatchScreen(VideoWatchController::Dependencies dependencies, VideoWatchOpening opening, Openers openers,
        QWidget *parent = nullptr);
    ~VideoWatchScreen() override;

    VideoWatchController &controller() { return *m_controller; }
    VideoWatchSurface *surface() const { return m_surface; }
    // Starts loading (done by the first show).
    void start();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDetails();
    QWidget *buildArticleCard();
    void openExternally();
    void run(QCoro::Task<> task);
    QCoro::Task<> deleteVideo();

    std::unique_ptr<VideoWatchController> m_controller;
    Openers m_openers;
    bool m_started = false;
    QToolButton *m_delete = nullptr;
    QWidget *m_deleting = nullptr;
    VideoWatchSurface *m_surface;
    QVBoxLayout *m_column;
    QWidget *m_details = nullptr;
};
