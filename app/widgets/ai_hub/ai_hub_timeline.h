#pragma once

#include "app/controllers/ai_hub/ai_hub_state.h"
#include "app/platform/players/audio_player.h"

#include <QList>
#include <QRect>
#include <QWidget>
#include <functional>

class AiHubController;
class PictureSourceLoader;
class PullToRefresh;
class QScrollArea;
class QVBoxLayout;

// The hub's chat: a list that starts at the bottom, the newest turn there, with a day label where the day changes
// and the welcome block above the oldest turn. Built from the newest turn upwards, a page at a time as the view
// nears the top; a turn's widget is kept while the turn stays the same (a playing voice note keeps playing).
// Scrolling on past the newest turn refreshes the hub.
class AiHubTimeline : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 20;

    struct VoiceNotes {
        // The notes' player; the device's when empty.
        AudioPlayerFactory makePlayer;
        // A note bubble's share: its note and the bubble's rectangle on the screen.
        std::function<void(QStringList ids, QRect anchor)> share;
    };

    AiHubTimeline(AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent = nullptr);

    void setVoiceNotes(VoiceNotes voiceNotes);
    // Above the welcome block, shown with it: the quota banner and the tab's pieces.
    QVBoxLayout *leadingColumn() const { return m_leading; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PullToRefresh *pullToRefresh() const { return m_pull; }

    void rebuild();
    // How many of the newest turns have widgets.
    int builtTurnCount() const { return int(m_shown.size()); }
    // The distance of the view from the newest turn; 0 shows it.
    int scrollOffset() const;
    // After the next frame: to the newest turn, at once when the desktop asks for no animations.
    void scrollToLatest();

    // The text put on the clipboard: transformed to the shown script unless `transform` is off.
    static QString formatTextForCopy(const QWidget *context, const QString &text, bool transform);
    // Arabic-script text reads right to left.
    static bool isArabicScript(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a turn's widget was built from; an equal one reuses it.
    struct Shown {
        AiChatTurn turn;
        QString day;
        bool dayShown = false;
        bool pending = false;
        bool saving = false;
        bool voiceIdle = false;
        bool zaze = false;
        QWidget *widget = nullptr;

        bool sameLook(const Shown &other) const;
    };

    QWidget *buildWelcome();
    QWidget *buildHolder(const Shown &shown);
    QWidget *buildVoiceNote(const AiChatTurn &turn);
    void updateVoiceNote(QWidget *holder, const AiChatTurn &turn);
    QWidget *buildTurn(const AiChatTurn &turn);
    QWidget *buildAssistantBody(const AiChatTurn &turn, const std::optional<QString> &answer);
    QWidget *buildImage(const AiAssistantTextJob &job);
    QWidget *selectableText(const QString &text, bool transform);
    void copyText(const QString &text, bool transform, const QString &message);
    // How far the content reaches above the view.
    int heightAboveView() const;
    // Builds the next page of older turns when the view is near the top.
    void buildOlderWhenNeeded();

    AiHubController &m_controller;
    PictureSourceLoader *m_pictures;
    VoiceNotes m_voice;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    QVBoxLayout *m_column;
    QWidget *m_top;
    QVBoxLayout *m_leading;
    QWidget *m_welcome;
    QList<Shown> m_shown;
    int m_wanted = kPageSize;
    int m_lastTurnCount = 0;
    int m_offset = 0;
    bool m_adjusting = false;
    bool m_growQueued = false;
};
