#pragma once

#include "app/controllers/ai_hub/ai_hub_controller.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QProgressBar;
class QScrollArea;
class QVBoxLayout;

// The AI tab: the hub's frame over its widget-free controller. A column at most 900 wide holds the loading bar,
// the chat area on the chat backdrop (the quota banner, the landed AI pieces and the voice notes) and a strip
// kept free below for the root navigation bar. Leaving the tab, or a page pushed over the hub, stops a recording.
class AiHubScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kCompactHeight = 560;

    struct Parts {
        // The voice controller and the attachment chooser are filled here when absent.
        AiHubController::Dependencies hub;
        // The dubbing tile and the other pieces of the tab; taken over.
        QWidget *pieces = nullptr;
        // The voice notes; taken over. When it is the voice notes panel, its controller is the hub's voice.
        QWidget *voiceNotes = nullptr;
    };

    AiHubScreen(Parts parts, bool isActive, int bottomInset, QWidget *parent = nullptr);
    ~AiHubScreen() override;

    AiHubController &controller() const { return *m_controller; }
    // Starts the controller: the voice counters, the notes and the first refresh.
    void start();

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The space kept free below: the bottom inset (no on-screen keyboard on the desktop).
    int reservedBottom() const { return m_bottomInset; }
    // The composer's compact form: less than 560 left above the kept space.
    bool isCompact() const { return height() - reservedBottom() < kCompactHeight; }

    // The attachment sheet; the chosen row, none when closed without a choice.
    QCoro::Task<std::optional<QString>> chooseAttachment();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showState();
    void showNotice(const QString &text, bool isError);

    AiHubController *m_controller;
    bool m_active;
    int m_bottomInset;
    QProgressBar *m_progress;
    QVBoxLayout *m_chat;
    QPointer<QWidget> m_banner;
    std::optional<AiHubBanner> m_shownBanner;
};
