#pragma once

#include "app/controllers/media/audio_watch_controller.h"

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

// One uploaded audio item: cover, labels, title and texts over a seek slider with its times and a play/pause
// button. A thin page over AudioWatchController; hiding the window saves the position at once.
class AudioWatchScreen : public QWidget {
    Q_OBJECT

public:
    AudioWatchScreen(AudioWatchController::Dependencies dependencies, std::unique_ptr<AudioPlayer> player,
        AudioWatchOpening opening, WatchDeleteFlow::Confirm confirm = {}, QWidget *parent = nullptr);
    ~AudioWatchScreen() override;

    AudioWatchController &controller() { return *m_controller; }
    void start();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildCover();
    QCoro::Task<> deleteAudio();
    void run(QCoro::Task<> task);

    std::unique_ptr<AudioWatchController> m_controller;
    WatchDeleteFlow::Confirm m_confirm;
    bool m_started = false;
    QToolButton *m_delete = nullptr;
    QWidget *m_deleting = nullptr;
    QStackedWidget *m_controls;
    QWidget *m_ring;
    QLabel *m_error;
    QSlider *m_slider;
    QLabel *m_position;
    QLabel *m_length;
    QPushButton *m_toggle;
};
