#pragma once

#include "app/platform/players/media_player_source.h"

#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QAudioOutput;

// The Qt Multimedia side of one QtAudioPlayer, on that player's own thread: Qt's FFmpeg back end opens a source
// inside setSource, reading the stream's first bytes there, so a slow or silent server would hold whichever thread
// calls it. Every change is reported through the sink, on this thread; the player carries the reports over to its
// own. Made on the player's thread and moved; every call after that comes on its own thread.
class QtAudioEngine : public QObject {
public:
    struct Report {
        enum class Kind { Status, Error, Position, Playing, Duration, Loaded };
        Kind kind = Kind::Status;
        QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
        QMediaPlayer::Error error = QMediaPlayer::NoError;
        QString text;
        qint64 value = 0; // a position or a duration in milliseconds
        bool playing = false;
        quint64 generation = 0; // of a Loaded report: the load it ends
    };
    using Sink = std::function<void(const Report &)>;

    explicit QtAudioEngine(Sink sink);
    ~QtAudioEngine() override;

    // Opens the source; reports Loaded once it has loaded or failed, or once a newer load or a drop replaced it.
    void load(quint64 generation, const QUrl &source);
    // The source of that load, if it still loads, is let go.
    void drop(quint64 generation);
    void play();
    void pause();
    void stop();
    void seek(qint64 milliseconds);
    void setVolume(double volume);
    void setPlaybackRate(double rate);

private:
    // Made on first use, so a player that never sounds opens no output.
    QMediaPlayer &media();
    void finishLoad();

    Sink m_sink;
    std::unique_ptr<QAudioOutput> m_output;
    MediaPlayerSource m_source;
    std::unique_ptr<QMediaPlayer> m_player;
    std::optional<quint64> m_loading;
    // Whether the source of the load under way has said it is loading: statuses before that are the old source's.
    bool m_sawLoading = false;
    double m_volume = 1;
};
