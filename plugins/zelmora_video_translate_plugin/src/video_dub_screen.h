#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_widgets.h"

#include <QWidget>
#include <memory>

class QVBoxLayout;
class VideoDubController;

// The dubbing screen: pick a video, keep or change language and voice, start, follow the job, play the result.
// It draws its controller and redraws on each change; leaving is refused while a start runs before the job exists.
class VideoDubScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString kScreenName = QStringLiteral("VideoDubScreen");

    VideoDubScreen(VideoDubConfig config, std::unique_ptr<VideoDubController> controller, QWidget *parent = nullptr);
    ~VideoDubScreen() override;

    const VideoDubConfig &config() const { return m_config; }
    VideoDubController &controller() const { return *m_controller; }

    // True when the page may be left; otherwise says why in a snack bar.
    bool allowsBack();
    // Redraws from the controller's state.
    void rebuild();

    // Minutes and seconds within the hour, "02:03" for 3 723 000 ms.
    static QString formatMs(qint64 ms);
    // The fraction as a whole percentage, clamped to 0..100, with "%".
    static QString percentText(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *pickCard();
    QWidget *languageCard();
    QWidget *voiceCard();
    QWidget *serverStatusCard() const;
    QWidget *actionArea();
    // The panel of an assembly that waits for a retry, or runs.
    QWidget *pendingPanel();
    // The status line, the percentage and the bar.
    void addProgress(QVBoxLayout *column) const;
    QWidget *playerCard();
    QWidget *timelineCard() const;
    QWidget *scriptToggle();
    void showInfo(const QString &message);

    VideoDubConfig m_config;
    std::unique_ptr<VideoDubController> m_controller;
    VideoDubWidgets m_widgets;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_content = nullptr;
    bool m_followsLifecycle = false;
};
