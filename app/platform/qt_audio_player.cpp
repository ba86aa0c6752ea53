/*
 * Plays audio through QMediaPlayer and passes its signals on as broadcast streams. Calls that need
 * the player go through media(), which builds it with its output on first use and wires the
 * signals to the streams; the queries read m_player directly and answer with defaults while it is
 * null. A file or an address is handed to the player and then awaited in awaitLoaded() until the
 * status leaves LoadingMedia, at the latest when the clock's limit drops the source. After
 * dispose() whatever goes through media() throws, while the queries still answer.
 */
#include "app/platform/qt_audio_player.h"

#include "app/platform/asset_bundle.h"
#include "app/platform/media_player_error.h"
#include "app/platform/system_clock.h"
#include "app/utils/async/next_emission.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// A source that failed to load maps to Idle, the same as no source at all, so the state alone does
// not tell the two apart; the text of the failure goes through m_errors.
AudioPlayer::ProcessingState stateOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia:
        return AudioPlayer::ProcessingState::Idle;
    case QMediaPlayer::LoadingMedia:
        return AudioPlayer::ProcessingState::Loading;
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::StalledMedia:
        return AudioPlayer::ProcessingState::Buffering;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return AudioPlayer::ProcessingState::Ready;
    case QMediaPlayer::EndOfMedia:
        return AudioPlayer::ProcessingState::Completed;
    }
    return AudioPlayer::ProcessingState::Idle;
}

// Built on the first call and kept until the program ends, so all players made without a clock
// share one.
Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace

// A given clock is held by reference and must outlive the player. No Qt object is made yet;
// media() does that.
QtAudioPlayer::QtAudioPlayer(Clock *clock, std::chrono::milliseconds loadLimit)
    : m_clock(clock ? *clock : systemClock())
    , m_loadLimit(loadLimit)
{
}

QtAudioPlayer::~QtAudioPlayer()
{
    // The player goes before the output it plays into.
    m_player.reset();
    m_output.reset();
}

// Throws once disposed, so a late call cannot build a second player. The reference holds until
// dispose() or the destructor.
QMediaPlayer &QtAudioPlayer::media()
{
    if (m_disposed)
        throw std::runtime_error("the audio player is disposed");
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_output->setVolume(static_cast<float>(m_volume));
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        // The player is also the context of its connections, so these lambdas, which capture this,
        // are cut off when it is destroyed.
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
            [this](QMediaPlayer::MediaStatus status) { m_states.add(stateOf(status)); });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
            [this](QMediaPlayer::Error, const QString &text) { m_errors.add(text); });
        QObject::connect(m_player.get(), &QMediaPlayer::positionChanged, m_player.get(),
            [this](qint64 position) { m_positions.add(std::chrono::milliseconds(position)); });
        QObject::connect(m_player.get(), &QMediaPlayer::playbackStateChanged, m_player.get(),
            [this](QMediaPlayer::PlaybackState state) { m_playing.add(state == QMediaPlayer::PlayingState); });
        // A length of 0 or less means unknown and is passed on as none; 2500 becomes 2500 ms.
        QObject::connect(m_player.get(), &QMediaPlayer::durationChanged, m_player.get(), [this](qint64 duration) {
            m_durations.add(duration > 0 ? std::optional(std::chrono::milliseconds(duration)) : std::nullopt);
        });
    }
    return *m_player;
}

// Does not wait for the load as setFilePath() does: a file that exists but cannot be decoded shows
// only in the state and error streams.
QCoro::Task<> QtAudioPlayer::setAsset(QString key)
{
    const QString path = AssetBundle::root().filePath(key); // throws for a key outside the bundle
    if (!QFileInfo(path).isFile())
        throw AssetBundle::Error("missing asset: " + key.toStdString());
    media().setSource(QUrl::fromLocalFile(path));
    co_return;
}

QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::setFilePath(QString path)
{
    // Checked before media(), so a missing file neither builds a player nor disturbs the source
    // already set.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("missing audio file: " + path.toStdString());
    media().setSource(QUrl::fromLocalFile(path));
    co_return co_await awaitLoaded(path);
}

QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::setUrl(QUrl url)
{
    const QString scheme = url.scheme().toLower();
    // Other schemes, such as a local file address, are refused before the current source is
    // touched.
    if (scheme != u"https" && scheme != u"http")
        throw std::runtime_error("not a network address");
    media().setSource(url);
    // Never the address itself in a message: it may carry a stream's private path.
    co_return co_await awaitLoaded(QStringLiteral("the stream"));
}

QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::awaitLoaded(QString what)
{
    QMediaPlayer &player = media();
    // At the limit a source still loading is dropped, which ends the wait below with a status change. The drop is
    // posted, so that the wait does not end inside the timer's own call.
    const auto timedOut = std::make_shared<bool>(false);
    // Becomes null when the player is destroyed, which may happen before the timer fires or before
    // the posted call runs.
    const QPointer<QMediaPlayer> target = &player;
    const ClockTimer limit = m_clock.singleShot(m_loadLimit, [target, timedOut] {
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, timedOut] {
                // The status is read again because the load may have ended between the timer and
                // this call; the flag then stays false and the loaded source is kept.
                if (target && target->mediaStatus() == QMediaPlayer::LoadingMedia) {
                    *timedOut = true;
                    // The flag is set first, since the status may change, and the wait be
                    // notified, within this very call.
                    target->setSource(QUrl());
                }
            },
            Qt::QueuedConnection);
    });
    // Not qCoro's signal wait: the back end may change the status twice in one turn (a stop or another source
    // while this one loads), and its second queued resumption would reach this frame after it moved on.
    while (player.mediaStatus() == QMediaPlayer::LoadingMedia)
        co_await nextEmission(&player, &QMediaPlayer::mediaStatusChanged);
    // Tested before the status: a dropped source ends as NoMedia, which would pass the
    // InvalidMedia test below and look like a loaded source of unknown length.
    if (*timedOut)
        throw MediaPlayerError(
            MediaPlayerError::Player::Audio, MediaPlayerError::Kind::TimedOut, QStringLiteral("did not load: ") + what);
    if (player.mediaStatus() == QMediaPlayer::InvalidMedia) {
        // Refused access and network trouble keep their own kinds; every other error, such as an
        // unsupported format, counts as Load.
        const MediaPlayerError::Kind kind = player.error() == QMediaPlayer::AccessDeniedError
            ? MediaPlayerError::Kind::AccessDenied
            : player.error() == QMediaPlayer::NetworkError ? MediaPlayerError::Kind::Network
                                                           : MediaPlayerError::Kind::Load;
        throw MediaPlayerError(
            MediaPlayerError::Player::Audio, kind, QStringLiteral("unreadable audio: ") + player.errorString());
    }
    // The same rule as for durationChanged: 0 or less is an unknown length, not an empty one.
    const qint64 duration = player.duration();
    co_return duration > 0 ? std::optional(std::chrono::milliseconds(duration)) : std::nullopt;
}

QCoro::Task<> QtAudioPlayer::setVolume(double volume)
{
    // Values out of range are pulled in, so 1.4 becomes 1 and -0.2 becomes 0.
    m_volume = std::clamp(volume, 0.0, 1.0);
    // Called for its effect: it makes m_output, which the next line needs, or throws after
    // dispose().
    media();
    m_output->setVolume(static_cast<float>(m_volume));
    co_return;
}

// The device check comes before media() and runs on each call, so a refused play() builds no
// player and a later one can succeed once a device is there.
QCoro::Task<> QtAudioPlayer::play()
{
    // Qt's FFmpeg back end crashes when it plays with no output device at all: fail like a broken file instead.
    if (QMediaDevices::audioOutputs().isEmpty())
        throw std::runtime_error("Дыбыс шығаратын құрылғы табылмады.");
    media().play();
    co_return;
}

QCoro::Task<> QtAudioPlayer::pause()
{
    media().pause();
    co_return;
}

// Qt keeps the source on a stop and returns to its start, so a following play() begins from there.
QCoro::Task<> QtAudioPlayer::stop()
{
    media().stop();
    co_return;
}

QCoro::Task<> QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    media().setPosition(position.count());
    co_return;
}

QCoro::Task<> QtAudioPlayer::setPlaybackRate(double rate)
{
    media().setPlaybackRate(rate);
    co_return;
}

// Stops while the connections still stand, so the change of the playing state can reach m_playing,
// then releases the player before its output. A second call finds nothing to release.
QCoro::Task<> QtAudioPlayer::dispose()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_output.reset();
    m_disposed = true;
    co_return;
}

// Asks the player afresh rather than remembering the last event; Idle before the first use and
// after dispose().
AudioPlayer::ProcessingState QtAudioPlayer::processingState() const
{
    return m_player ? stateOf(m_player->mediaStatus()) : ProcessingState::Idle;
}

std::chrono::milliseconds QtAudioPlayer::position() const
{
    return std::chrono::milliseconds(m_player ? m_player->position() : 0);
}

// Listening does not build the player: the stream belongs to this object, so a listener can be
// there before the first source is set.
Subscription QtAudioPlayer::onProcessingState(std::function<void(ProcessingState)> listener)
{
    return m_states.listen([listener = std::move(listener)](const ProcessingState &state) { listener(state); });
}

Subscription QtAudioPlayer::onError(std::function<void(const QString &)> listener)
{
    return m_errors.listen(std::move(listener));
}

Subscription QtAudioPlayer::onPosition(std::function<void(std::chrono::milliseconds)> listener)
{
    return m_positions.listen(
        [listener = std::move(listener)](const std::chrono::milliseconds &position) { listener(position); });
}

bool QtAudioPlayer::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

Subscription QtAudioPlayer::onPlaying(std::function<void(bool)> listener)
{
    return m_playing.listen([listener = std::move(listener)](const bool &playing) { listener(playing); });
}

Subscription QtAudioPlayer::onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener)
{
    return m_durations.listen(std::move(listener));
}

// The returned function keeps the bare clock pointer, so a given clock must outlive both the
// function and the players it makes; null picks the shared system clock.
AudioPlayerFactory QtAudioPlayer::factory(Clock *clock, std::chrono::milliseconds loadLimit)
{
    return [clock, loadLimit] { return std::make_unique<QtAudioPlayer>(clock, loadLimit); };
}
