/*
 * Opens one address with Qt's media player on the caller's own thread and keeps the latest decoded
 * picture as an image for a view to draw. The constructor only wires the objects together;
 * initialize() sets the source and waits until it is open or has failed. Afterwards playback
 * changes, errors and new frames all end in one signal without content, and listeners read the
 * getters for what is new. Once dispose() has dropped the media player, the controls do nothing
 * and position and duration read 0.
 */
#include "app/platform/players/qt_video_player.h"

#include "app/platform/players/media_player_error.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <stdexcept>

namespace {

// Zero stands for an unknown ratio and avoids a division by zero: 1920 by 1080 gives about 1.78,
// an empty size gives 0. The cast comes before the division, which would otherwise drop the
// fraction.
double ratioOf(QSize size)
{
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 0;
}

MediaPlayerError::Kind kindOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::NetworkError:
        return MediaPlayerError::Kind::Network;
    case QMediaPlayer::AccessDeniedError:
        return MediaPlayerError::Kind::AccessDenied;
    case QMediaPlayer::FormatError:
        return MediaPlayerError::Kind::Format;
    // Also reached with NoError, when the media is invalid but the player named no error.
    default:
        return MediaPlayerError::Kind::Load;
    }
}

MediaPlayerError videoError(MediaPlayerError::Kind kind, const QString &description)
{
    return MediaPlayerError(MediaPlayerError::Player::Video, kind, description);
}

} // namespace

QtVideoPlayer::QtVideoPlayer(QUrl url, SoundOnly soundOnly)
    : m_url(std::move(url))
    , m_soundOnly(soundOnly)
    , m_sink(std::make_unique<QVideoSink>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    // Qt's FFmpeg back end fails to play with no output device at all, so a machine without one plays silently.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        // Stays null without a device, and the media player then has no audio output set.
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
    }
    m_player->setVideoSink(m_sink.get());
    // Each connection has its own sender as context and so ends with it, which matters because the
    // lambdas hold this player.
    QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
        [this](const QVideoFrame &frame) { takeFrame(frame); });
    // The 0 carries no meaning; the stream just needs a value.
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
        [this](QMediaPlayer::PlaybackState) { m_changes.add(0); });
    QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, m_player.get(), [this](qint64) {
        // Frames tell of the position while a picture plays; sound alone has only this.
        if (m_videoSize.isEmpty())
            m_changes.add(0);
    });
    QObject::connect(
        m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(), [this](QMediaPlayer::Error, const QString &text) {
            // Stored before the signal, so a listener finds the text in errorText(). It stays
            // until another error replaces it.
            m_errorText = text;
            m_changes.add(0);
        });
}

QtVideoPlayer::~QtVideoPlayer()
{
    // First, so that an initialize() still waiting learns that the player is gone and reads
    // nothing more of it.
    m_waits.endAll();
    // The player goes before the sink and the output it feeds.
    m_player.reset();
    m_sink.reset();
    m_output.reset();
}

QCoro::Task<> QtVideoPlayer::initialize()
{
    if (!m_player)
        throw videoError(MediaPlayerError::Kind::Load, QStringLiteral("the video player is disposed"));
    // Used after a wait only once its end is known not to be Gone.
    QMediaPlayer *player = m_player.get();
    m_source.set(*player, m_url);
    // NoMedia counts as still opening, so the loop goes on until another status or an error
    // appears. kOpenLimit applies to each wait for a status change.
    while (player->mediaStatus() == QMediaPlayer::LoadingMedia || player->mediaStatus() == QMediaPlayer::NoMedia) {
        // An error need not come with a change of status, and waiting for one could then last
        // until the limit.
        if (player->error() != QMediaPlayer::NoError)
            break;
        QCoro::Task<PlayerWaits::End> changing = m_waits.next(player, &QMediaPlayer::mediaStatusChanged,
            std::chrono::duration_cast<std::chrono::milliseconds>(kOpenLimit));
        const PlayerWaits::End end = co_await std::move(changing);
        if (end == PlayerWaits::End::Gone) // nothing of the player is read: it may be gone
            throw videoError(
                MediaPlayerError::Kind::Load, QStringLiteral("the video player was disposed while it opened"));
        if (end == PlayerWaits::End::Limit)
            throw videoError(MediaPlayerError::Kind::TimedOut, QStringLiteral("the video did not open in time"));
    }
    if (player->error() != QMediaPlayer::NoError || player->mediaStatus() == QMediaPlayer::InvalidMedia)
        throw videoError(kindOf(player->error()), QStringLiteral("unplayable video: ") + player->errorString());
    if (!player->hasVideo()) {
        // When sound alone is accepted, the video size stays empty, which is also what makes
        // position changes reach the listeners.
        if (m_soundOnly == SoundOnly::Refuse)
            throw videoError(MediaPlayerError::Kind::Format, QStringLiteral("the address holds no video"));
        co_return;
    }
    const QSize resolution = player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (resolution.isValid() && !resolution.isEmpty())
        m_videoSize = resolution;
    const double ratio = ratioOf(resolution);
    if (ratio > 0)
        m_aspectRatio = ratio;
    else if (m_videoSize.isEmpty())
        m_videoSize = QSize(16, 9); // a video stream whose size its header does not give: the frames will tell
}

void QtVideoPlayer::play()
{
    if (m_player)
        m_player->play();
}

void QtVideoPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

// Stops before letting go, then clears the frame, so currentFrame() gives a null image. Size,
// ratio and error text remain, and a second call finds nothing left to release.
QCoro::Task<> QtVideoPlayer::dispose()
{
    m_waits.endAll();
    if (m_player) {
        m_player->stop();
        m_player.reset();
    }
    m_sink.reset();
    m_output.reset();
    m_frame = {};
    co_return;
}

bool QtVideoPlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

double QtVideoPlayer::aspectRatio() const
{
    return m_aspectRatio;
}

QImage QtVideoPlayer::currentFrame() const
{
    return m_frame;
}

Subscription QtVideoPlayer::onChanged(std::function<void()> listener)
{
    return m_changes.listen([listener = std::move(listener)](const int &) { listener(); });
}

// An invalid frame is ignored, so the last good picture stays.
void QtVideoPlayer::takeFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    m_frame = frame.toImage();
    // The picture itself overrules the metadata: if that said 1920 by 1080 and the image is 1080
    // by 1920, the ratio becomes 0.5625. A failed conversion gives an empty image and leaves size
    // and ratio alone.
    if (const double ratio = ratioOf(m_frame.size()); ratio > 0) {
        m_aspectRatio = ratio;
        m_videoSize = m_frame.size();
    }
    m_changes.add(0);
}

// Each call makes a player that has opened nothing yet; initialize() does that.
VideoPlayerFactory QtVideoPlayer::factory(SoundOnly soundOnly)
{
    return [soundOnly](const QUrl &url) -> std::shared_ptr<VideoPlayer> {
        return std::make_shared<QtVideoPlayer>(url, soundOnly);
    };
}

std::chrono::milliseconds QtVideoPlayer::position() const
{
    // Never negative, and 0 once disposed.
    return std::chrono::milliseconds(m_player ? std::max<qint64>(0, m_player->position()) : 0);
}

void QtVideoPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player)
        m_player->setPosition(position.count());
}

void QtVideoPlayer::setPlaybackRate(double rate)
{
    if (m_player)
        m_player->setPlaybackRate(rate);
}

QSize QtVideoPlayer::videoSize() const
{
    return m_videoSize;
}

QString QtVideoPlayer::errorText() const
{
    return m_errorText;
}

std::chrono::milliseconds QtVideoPlayer::duration() const
{
    // An unknown length reads as 0, as does that of a disposed player.
    return std::chrono::milliseconds(m_player ? std::max<qint64>(0, m_player->duration()) : 0);
}

void QtVideoPlayer::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}
