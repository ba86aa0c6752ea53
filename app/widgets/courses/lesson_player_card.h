#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class MaterialIcon;
class QLabel;
class QPushButton;
class QSlider;
class VideoPlayer;

// What the lesson's player card shows.
struct LessonPlayerCardModel {
    enum class Mode { Loading, Full, Minimized, Error, AccessDenied };
    Mode mode = Mode::Loading;
    QString title;
    // The video's view (the video's controls layer exists); else the audio panel when there is an audio player.
    bool showVideo = false;
    bool hasAudio = false;
    std::shared_ptr<VideoPlayer> video;
    double aspectRatio = 16.0 / 9.0;
    bool isPlaying = false;
    std::chrono::milliseconds position {0};
    std::chrono::milliseconds duration {0};
    double speed = 1.0;
    QString errorMessage;
    bool detailsEnabled = false;
    QString accessDeniedMessage;
};

// The lesson page's player area: a loading box, the full player (title and close, video or audio panel, seek slider,
// time, back, play/pause, forward and the speeds), the minimised player (play/pause alone), the error card (retry and
// details) or the access message. It takes its model in and reports taps out; laid out left to right always.
class LessonPlayerCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSpeeds[] = {1.0, 1.5, 2.0};

    explicit LessonPlayerCard(QWidget *parent = nullptr);

    void setModel(const LessonPlayerCardModel &model);
    const LessonPlayerCardModel &model() const { return m_model; }

signals:
    void minimizeRequested();
    void playToggled();
    void seekRequested(std::chrono::milliseconds position);
    void backRequested();
    void forwardRequested();
    void speedChosen(double speed);
    void retryRequested();
    void detailsRequested();

private:
    QWidget *buildLoading();
    QWidget *buildFull();
    QWidget *buildMinimized();
    QWidget *buildError();
    QWidget *buildAccessDenied();
    QWidget *iconButton(char16_t icon, const QString &name, int size, bool filled, std::function<void()> onTap);
    void showValues();
    void rebuild();

    LessonPlayerCardModel m_model;
    QWidget *m_content = nullptr;
    LessonPlayerCardModel::Mode m_builtMode = LessonPlayerCardModel::Mode::Loading;
    VideoPlayer *m_builtVideo = nullptr;
    bool m_builtAudio = false;
    bool m_built = false;
    bool m_builtPlaying = false;
    QSlider *m_slider = nullptr;
    QLabel *m_time = nullptr;
    QList<QPushButton *> m_speedButtons;
    QWidget *m_audioRing = nullptr;
};
