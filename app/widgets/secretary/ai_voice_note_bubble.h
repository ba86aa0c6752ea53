#pragma once

#include "app/models/secretary/ai_voice_note.h"
#include "app/platform/players/audio_player.h"
#include "app/utils/async/clock_timer.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class MaterialIcon;
class QCheckBox;
class QLabel;
class QToolButton;
class ZazeText;

// One voice note in the chat: play button, level wave, length, actions menu, name, time and a mark once
// transcribed. Plays the note's file; playback is exclusive across the process: starting one bubble pauses the
// one that played before. Laid out left to right whatever the script.
class AiVoiceNoteBubble : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 310;

    AiVoiceNoteBubble(AiVoiceNote note, Clock &clock, AudioPlayerFactory makePlayer, QWidget *parent = nullptr);
    ~AiVoiceNoteBubble() override;

    std::function<void()> onDelete;
    std::function<void()> onToggleSelection;
    // The bubble's rectangle in global coordinates.
    std::function<void(QRect)> onShare;

    void setNote(AiVoiceNote note);
    void setSelectionMode(bool on);
    void setSelected(bool selected);
    // False while the voice input is busy; a playing bubble stops when it is turned off.
    void setActionsEnabled(bool enabled);

    const AiVoiceNote &note() const { return m_note; }
    bool isPlaying() const { return m_playing; }
    bool isLoading() const { return m_loading; }
    // The failure line is shown.
    bool showsFailure() const;
    // The length as shown, or none while the equaliser icon stands in for it.
    std::optional<QString> shownLength() const;

    // Plays, or pauses when playing.
    QCoro::Task<> toggle();
    QCoro::Task<> stop();
    // Runs a menu choice: "share", "select" or "delete".
    void choose(const QString &value);

    // Pauses the bubble that played last, if any.
    static QCoro::Task<> stopPlayback();
    static AiVoiceNoteBubble *active();

    // Seconds rounded up as "m:ss"; none below one second.
    static std::optional<QString> lengthText(double seconds);
    // The wave's levels: the note's preview, or 24 placeholder bars.
    static QList<double> waveLevels(const QList<double> &levels);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void showFailure();
    void startPlaying();

    AiVoiceNote m_note;
    Clock &m_clock;
    AudioPlayerFactory m_makePlayer;
    std::unique_ptr<AudioPlayer> m_player;
    Subscription m_playerSubscription;
    bool m_playing = false;
    bool m_loading = false;
    bool m_enabled = true;
    bool m_selectionMode = false;
    bool m_selected = false;
    std::optional<double> m_durationSeconds;
    ClockTimer m_failureTimer;
    ClockTimer m_longPress;
    bool m_longPressed = false;

    QCheckBox *m_check;
    QToolButton *m_play;
    QWidget *m_wave;
    QLabel *m_length;
    MaterialIcon *m_equaliser;
    QToolButton *m_menu;
    ZazeText *m_name;
    QLabel *m_time;
    MaterialIcon *m_transcribed;
    ZazeText *m_failure;

    static QPointer<AiVoiceNoteBubble> s_active;
};
