#pragma once

#include "app/models/secretary/ai_voice_note.h"
#include "app/platform/players/audio_player.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class AiVoiceAudioExporter;
class AiVoiceHoldButton;
class AiVoiceInputController;
class AiVoiceNoteBubble;
class AiVoiceRecordingOverlay;
class AiVoiceSelectionBar;
class Clock;
class HapticFeedback;
class QVBoxLayout;
class WindowLifecycleWatcher;
class ZazeText;

// The voice notes of the AI tab: one controller for the panel's life, a bubble per note, the hold-to-talk
// control, the recording overlay and the selection bar; sharing one note or merging several goes through the
// exporter. Playback stops whenever the controller leaves idle.
class AiVoiceNotesPanel : public QWidget {
    Q_OBJECT

public:
    struct Parts {
        Clock *clock = nullptr;
        // Taken over: disposed with the panel.
        AiVoiceInputController *controller = nullptr;
        std::shared_ptr<AiVoiceAudioExporter> exporter;
        AudioPlayerFactory makePlayer;
        HapticFeedback *haptics = nullptr;
        WindowLifecycleWatcher *lifecycle = nullptr;
    };

    explicit AiVoiceNotesPanel(Parts parts, QWidget *parent = nullptr);
    ~AiVoiceNotesPanel() override;

    AiVoiceInputController *controller() const;
    const std::shared_ptr<AiVoiceAudioExporter> &exporter() const { return m_exporter; }
    const AudioPlayerFactory &playerFactory() const { return m_makePlayer; }
    // The notes, the talk button, the bar and the overlay are drawn by a host (the AI hub's chat): the panel
    // hides and keeps only the controller, the exporter and the player.
    void handOverView();
    bool viewHandedOver() const { return m_viewHandedOver; }
    AiVoiceNoteBubble *bubble(const QString &noteId) const { return m_bubbles.value(noteId); }
    AiVoiceSelectionBar *selectionBar() const { return m_bar; }
    const QStringList &selected() const { return m_selected; }

    void toggleSelection(const QString &noteId);
    // Shares one note, or merges several in the order the user chooses; false when nothing was shared.
    QCoro::Task<bool> exportNotes(QStringList noteIds, QRect anchor);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QCoro::Task<> shareOrMerge(QList<AiVoiceNote> notes, QRect anchor);

    Clock &m_clock;
    QPointer<AiVoiceInputController> m_controller;
    std::shared_ptr<AiVoiceAudioExporter> m_exporter;
    AudioPlayerFactory m_makePlayer;
    bool m_lifecycleFound = false;
    bool m_viewHandedOver = false;
    QMap<QString, AiVoiceNoteBubble *> m_bubbles;
    QStringList m_selected;
    // Exports under way from the panel; its end cancels them.
    int m_runningExports = 0;
    bool m_selectionMode = false;
    QVBoxLayout *m_list;
    AiVoiceSelectionBar *m_bar;
    AiVoiceHoldButton *m_hold;
    ZazeText *m_error;
    AiVoiceRecordingOverlay *m_overlay;
};
