#pragma once

#include "app/models/read_aloud/zelmora_tts_reader_state.h"

#include <QColor>
#include <QWidget>
#include <functional>

// The read-aloud dock's content: by the engine's phase, the model download with its bar, the error with sign-in or
// retry, or the player row (previous, play/pause or a busy ring, next, the status and part lines, the voice
// button, the speed chip and stop). Rebuilt from each state the engine reports; its actions go to the reader.
// The dock around it draws the glass.
class ReaderTtsMiniPlayer : public QWidget {
public:
    struct Actions {
        std::function<void()> previous;
        std::function<void()> playPause;
        std::function<void()> next;
        std::function<void()> stop;
        std::function<void()> speed;
        std::function<void()> voices;
        std::function<void()> signIn;
        std::function<void()> retry;
    };
    struct Look {
        QColor background;
        bool dark = false;
        bool useZaze = false;
    };

    ReaderTtsMiniPlayer(Look look, Actions actions, QWidget *parent = nullptr);

    void setReaderState(const ZelmoraTtsReaderState &state);
    void setLook(Look look);
    const ZelmoraTtsReaderState &readerState() const { return m_state; }

private:
    void rebuild();
    QWidget *buildDownload(QWidget *parent);
    QWidget *buildError(QWidget *parent);
    QWidget *buildPlayer(QWidget *parent);
    QString shown(const QString &text) const;
    QColor ink() const;

    Look m_look;
    Actions m_actions;
    ZelmoraTtsReaderState m_state;
    QWidget *m_body = nullptr;
};
