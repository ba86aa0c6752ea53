/*
 * Plays one video with QMediaPlayer, which decodes into a QVideoSink whose frames are kept as
 * images. initialize() hands over the address and waits for the media status to settle; from then
 * on takeFrame() holds the newest picture and its ratio. New frames and changes of the playing
 * state both reach listeners through m_changes. Once dispose() has released the player, the
 * playback controls do nothing and initialize() throws.
 */
#include "app/platform/qt_video_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

namespace {

// Gives 0 for a size that is not known, which the callers take as a sign to keep the ratio they
// have; 1920 by 1080 gives about 1.78.
double ratioOf(QSize size)
{
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 0;
}

} // namespace

QtVideoPlayer::QtVideoPlayer(QUrl url)
    : m_url(std::move(url))
    , m_sink(std::make_unique<QVideoSink>())
    , m_player(std::make_unique<QMediaPlayer>())
{
    // Qt's FFmpeg back end fails to play with no output device at all, so a machine without one plays silently.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_output = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_output.get());
    }
    m_player->setVideoSink(m_sink.get());
    QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
        [this](const QVideoFrame &frame) { takeFrame(frame); });
    // The 0 carries no meaning; listeners only learn that something changed and ask for the state
    // themselves.
    QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
        [this](QMediaPlayer::PlaybackState) { m_changes.add(0); });
}

QtVideoPlayer::~QtVideoPlayer()
{
    // The player goes before the sink and the output it feeds.
    m_player.reset();
    m_sink.reset();
    m_output.reset();
}

QCoro::Task<> QtVideoPlayer::initialize()
{
    if (!m_player)
        throw std::runtime_error("the video player is disposed");
    QMediaPlayer *player = m_player.get();
    player->setSource(m_url);
    // NoMedia counts as still opening, so the loop does not take it for a result before loading
    // has begun.
    while (player->mediaStatus() == QMediaPlayer::LoadingMedia || player->mediaStatus() == QMediaPlayer::NoMedia) {
        // An error ends the loop even in these two states, instead of waiting for a status change
        // that may not come.
        if (player->error() != QMediaPlayer::NoError)
            break;
        // The limit covers each wait for one change, not the opening as a whole.
        const auto changed = co_await qCoro(player, &QMediaPlayer::mediaStatusChanged, kOpenLimit);
        if (!changed)
            throw std::runtime_error("the video did not open in time");
        // dispose() may have run during the wait, leaving the local pointer dangling, so this is
        // tested before the loop reads it again.
        if (!m_player)
            throw std::runtime_error("the video player was disposed while it opened");
    }
    if (player->error() != QMediaPlayer::NoError || player->mediaStatus() == QMediaPlayer::InvalidMedia)
        throw std::runtime_error("unplayable video: " + player->errorString().toStdString());
    if (!player->hasVideo())
        throw std::runtime_error("the address holds no video");
    // Without a resolution in the metadata the ratio stays as it was until a frame brings its own
    // size.
    const double ratio = ratioOf(player->metaData().value(QMediaMetaData::Resolution).toSize());
    if (ratio > 0)
        m_aspectRatio = ratio;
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

QCoro::Task<> QtVideoPlayer::dispose()
{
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

void QtVideoPlayer::takeFrame(const QVideoFrame &frame)
{
    // The last picture stays and listeners are not called.
    if (!frame.isValid())
        return;
    m_frame = frame.toImage();
    // The picture's real size overrides the metadata: a frame of 1080 by 1920 sets 0.5625.
    if (const double ratio = ratioOf(m_frame.size()); ratio > 0)
        m_aspectRatio = ratio;
    m_changes.add(0);
}

VideoPlayerFactory QtVideoPlayer::factory()
{
    return [](const QUrl &url) -> std::shared_ptr<VideoPlayer> { return std::make_shared<QtVideoPlayer>(url); };
}

std::chrono::milliseconds QtVideoPlayer::duration() const
{
    // A negative value from the player is reported as 0, the same as an unknown length.
    return std::chrono::milliseconds(m_player ? std::max<qint64>(0, m_player->duration()) : 0);
}

void QtVideoPlayer::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

std::chrono::milliseconds QtVideoPlayer::position() const
{
    return std::chrono::milliseconds(m_player ? std::max<qint64>(0, m_player->position()) : 0);
}

void QtVideoPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player)
        m_player->setPosition(position.count());
}
