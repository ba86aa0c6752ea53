/*
 * Turns an application's audio commands into work on a second thread and brings the results back.
 * A command checks that the player is not disposed and posts a closure through Channel, which
 * makes the engine and its thread on the first one. Reports travel the other way: the engine's
 * sink posts them to an object on the player's thread, where take() stores them and tells the
 * listeners. A load that is waited for has an entry in m_loads under its generation, and its wait
 * ends by the Loaded report, the time limit or shutDown(), whichever comes first.
 */
#include "app/platform/players/qt_audio_player.h"

#include "app/platform/files/asset_bundle.h"
#include "app/platform/players/media_player_error.h"
#include "app/platform/players/media_stream_relay.h"
#include "app/platform/players/media_user_agents.h"
#include "app/platform/players/qt_audio_engine.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/next_turn.h"
#include "app/utils/async/one_shot_signal.h"
#include "app/utils/async/operation_cancelled.h"
#include "engine/thread_hand_off.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QHostAddress>
#include <QMediaDevices>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <mutex>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Report = QtAudioEngine::Report;

namespace {

// A source that failed reads as Idle, the same as no source at all, so a failure can only be told
// apart through the error stream or the load's own exception.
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

// Whether the address is on this machine already (the relay's own, or a local server): nothing to wait for there.
bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    return host == u"localhost"_s || QHostAddress(host).isLoopback();
}

// What the engine's thread may reach of the player: where its reports go, until the player cuts it.
struct ReportLink {
    // Held by the engine's thread from the check of home until its report is posted, and by
    // close() while it clears the link, so a report is never posted to a home already deleted.
    std::mutex mutex;
    QObject *home = nullptr;
    std::function<void(const Report &)> deliver;
};

} // namespace

// The engine, its thread and the way back. Commands go to the engine in order; the engine's reports come back to the
// home object, whose deletion drops those not yet delivered.
struct QtAudioPlayer::Channel {
    // Belongs to the thread that makes the channel, so reports posted to it run there.
    std::unique_ptr<QObject> home = std::make_unique<QObject>();
    // Shared with the engine's sink, because the engine can outlive this channel and may still
    // report after it has gone.
    std::shared_ptr<ReportLink> link = std::make_shared<ReportLink>();
    QThread *thread = nullptr;
    // A plain pointer, since the engine has to be deleted on its own thread and not by this
    // struct.
    QtAudioEngine *engine = nullptr;
    bool closed = false;

    explicit Channel(QtAudioPlayer &player)
    {
        link->home = home.get();
        // Holds the player by reference, which is sound only because close() deletes home, and the
        // queued reports with it, before the player goes.
        link->deliver = [&player](const Report &report) { take(player, report); };
    }

    // Starts the engine on the first command, and quietly drops a command once the channel is
    // closed.
    void send(std::function<void(QtAudioEngine &)> command)
    {
        if (closed)
            return;
        if (!engine)
            open();
        // The closure takes the engine's address by value, as close() clears the member on this
        // thread while commands may still be queued. Those run before the deletion, which is
        // posted after them.
        QtAudioEngine *target = engine;
        threadHandOff::post(target, [target, command = std::move(command)] { command(*target); });
    }

    // The player is going: no report reaches it any more, and the engine ends on its thread, which then ends too.
    // Nothing waits for that here: the engine may still be opening a stream.
    void close()
    {
        if (closed)
            return;
        // Set first: with engine cleared below, a later send() would otherwise open a second
        // engine that nobody ends.
        closed = true;
        {
            const std::lock_guard lock(link->mutex);
            link->home = nullptr;
            link->deliver = nullptr;
        }
        // Comes after the link is cut. A report posted just before the cut is dropped here, and a
        // later one finds no home.
        home.reset();
        if (!engine)
            return;
        QtAudioEngine *target = std::exchange(engine, nullptr);
        QThread *running = std::exchange(thread, nullptr);
        // Captures only the two pointers, because the channel may be gone when this runs. The
        // engine is deleted while its thread still runs, and quit() then ends the event loop.
        threadHandOff::post(target, [target, running] {
            delete target;
            running->quit();
        });
    }

private:
    void open()
    {
        thread = new QThread;
        thread->setObjectName(u"audio-player"_s);
        // The thread object has no owner after close(), so it deletes itself once it has finished.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        const std::shared_ptr<ReportLink> way = link;
        engine = new QtAudioEngine([way](const Report &report) {
            const std::lock_guard lock(way->mutex);
            if (!way->home)
                return;
            // Copied under the lock, so the posted closure does not have to read the link again on
            // the player's thread.
            std::function<void(const Report &)> deliver = way->deliver;
            threadHandOff::post(way->home, [deliver, report] { deliver(report); });
        });
        // Done before send() posts its command, so that even the first command runs on the new
        // thread.
        engine->moveToThread(thread);
        thread->start();
    }

    static void take(QtAudioPlayer &player, const Report &report);
};

// One source being loaded; its waiter reads nothing of the player once it is gone.
struct QtAudioPlayer::Loading {
    OneShotSignal done;
    // Meaningful only when the wait ended with neither timedOut nor gone set.
    Report result;
    bool timedOut = false;
    bool gone = false;

    // Later, never inside the call that ended it.
    static void endSoon(const std::shared_ptr<Loading> &loading)
    {
        // The check is repeated on the next turn because a Loaded report may have completed the
        // signal in between.
        runOnNextTurn([loading] {
            if (!loading->done.isCompleted())
                loading->done.complete();
        });
    }
};

// Runs on the player's thread. State, position and playing are stored before they are announced,
// so a listener that asks the player sees the new value; errors and durations are only passed on.
void QtAudioPlayer::Channel::take(QtAudioPlayer &player, const Report &report)
{
    switch (report.kind) {
    case Report::Kind::Status:
        player.m_state = stateOf(report.status);
        player.m_states.add(player.m_state);
        break;
    case Report::Kind::Error:
        player.m_errors.add(report.text);
        break;
    case Report::Kind::Position:
        player.m_position = std::chrono::milliseconds(report.value);
        player.m_positions.add(player.m_position);
        break;
    case Report::Kind::Playing:
        player.m_playing = report.playing;
        player.m_playingChanges.add(report.playing);
        break;
    case Report::Kind::Duration:
        player.m_durations.add(
            report.value > 0 ? std::optional(std::chrono::milliseconds(report.value)) : std::nullopt);
        break;
    case Report::Kind::Loaded:
        // A load from setAsset() has no entry, and one that timed out may have lost its own
        // already, so their Loaded reports end here without effect.
        if (const auto found = player.m_loads.find(report.generation); found != player.m_loads.end()) {
            // Keeps the entry alive past the erase, which comes before complete() so that a
            // resumed waiter finds the map already settled.
            const std::shared_ptr<Loading> loading = found->second;
            player.m_loads.erase(found);
            loading->result = report;
            if (!loading->done.isCompleted())
                loading->done.complete();
        }
        break;
    }
}

// Costs no thread and no engine yet: the channel opens them on its first command.
QtAudioPlayer::QtAudioPlayer(Clock &clock, std::chrono::milliseconds loadLimit, MediaStreamRelay *relay)
    : m_clock(clock)
    , m_loadLimit(loadLimit)
    , m_relay(relay)
    , m_channel(std::make_shared<Channel>(*this))
{
}

QtAudioPlayer::~QtAudioPlayer()
{
    shutDown();
}

void QtAudioPlayer::requireUsable() const
{
    if (m_disposed)
        throw std::runtime_error("the audio player is disposed");
}

// Runs again from the destructor after a dispose(), and then finds no loads, no relay address and
// a closed channel.
void QtAudioPlayer::shutDown()
{
    m_disposed = true;
    ++m_generation;
    for (const auto &[generation, loading] : std::exchange(m_loads, {})) {
        // Set before the wait ends, as the waiter resumes on a later turn, when the player may no
        // longer exist, and this flag is what keeps it from touching a member.
        loading->gone = true;
        Loading::endSoon(loading);
    }
    closeRelayed();
    m_channel->close();
}

// The address is cleared in the same step as it is closed, so each one is closed once. It is empty
// for files, assets and loopback addresses.
void QtAudioPlayer::closeRelayed()
{
    if (m_relayed.isEmpty())
        return;
    (m_relay ? *m_relay : MediaStreamRelay::instance()).close(std::exchange(m_relayed, QUrl()));
}

// Several loads may wait at once, each found by its own generation. The arguments are taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::load(QUrl source, QString what)
{
    const quint64 generation = ++m_generation;
    auto loading = std::make_shared<Loading>();
    m_loads[generation] = loading;
    m_channel->send([generation, source](QtAudioEngine &engine) { engine.load(generation, source); });
    // At the limit a source still loading is let go and the wait ends with a failure.
    const std::weak_ptr<Loading> weak = loading;
    // Weak pointers, so the timer keeps neither the load nor the channel alive and does not touch
    // the player itself.
    const std::weak_ptr<Channel> channel = m_channel;
    const ClockTimer limit = m_clock.singleShot(m_loadLimit, [weak, channel, generation] {
        const std::shared_ptr<Loading> late = weak.lock();
        if (!late || late->done.isCompleted())
            return;
        // Tested before the result below, so a silent server gives TimedOut after the default 10
        // seconds even if the dropped load's own report arrives before the next turn.
        late->timedOut = true;
        if (const std::shared_ptr<Channel> open = channel.lock())
            open->send([generation](QtAudioEngine &engine) { engine.drop(generation); });
        Loading::endSoon(late);
    });
    co_await loading->done.wait();
    if (loading->gone)
        throw OperationCancelled(); // disposed while it loaded: the player may be gone
    // Needed after a timeout; when a Loaded report ended the wait, take() has already removed the
    // entry.
    m_loads.erase(generation);
    if (loading->timedOut)
        throw MediaPlayerError(
            MediaPlayerError::Player::Audio, MediaPlayerError::Kind::TimedOut, u"did not load: "_s + what);
    const Report &result = loading->result;
    // A failure may show in the status or in the error, so both are checked. Errors other than
    // denied access and network trouble, a bad format among them, become Load.
    if (result.status == QMediaPlayer::InvalidMedia || result.error != QMediaPlayer::NoError) {
        const MediaPlayerError::Kind kind = result.error == QMediaPlayer::AccessDeniedError
            ? MediaPlayerError::Kind::AccessDenied
            : result.error == QMediaPlayer::NetworkError ? MediaPlayerError::Kind::Network
                                                         : MediaPlayerError::Kind::Load;
        throw MediaPlayerError(MediaPlayerError::Player::Audio, kind, u"unreadable audio: "_s + result.text);
    }
    co_return result.value > 0 ? std::optional(std::chrono::milliseconds(result.value)) : std::nullopt;
}

// Finishes once the load is posted, without waiting for it: no limit runs, and a source that fails
// to open is heard of only through the listeners.
QCoro::Task<> QtAudioPlayer::setAsset(QString key)
{
    requireUsable();
    const QString path = AssetBundle::root().filePath(key); // throws for a key outside the bundle
    if (!QFileInfo(path).isFile())
        throw AssetBundle::Error("missing asset: " + key.toStdString());
    // After the checks, so a missing asset leaves the previous source and its relay address as
    // they were.
    closeRelayed();
    const quint64 generation = ++m_generation;
    const QUrl source = QUrl::fromLocalFile(path);
    m_channel->send([generation, source](QtAudioEngine &engine) { engine.load(generation, source); });
    co_return;
}

// Unlike setAsset(), waits for the load, and so can fail with a timeout or a media error that
// names the path.
QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::setFilePath(QString path)
{
    requireUsable();
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("missing audio file: " + path.toStdString());
    closeRelayed();
    QCoro::Task<std::optional<std::chrono::milliseconds>> loading = load(QUrl::fromLocalFile(path), path);
    co_return co_await std::move(loading);
}

QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::setUrl(QUrl url)
{
    requireUsable();
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        throw std::runtime_error("not a network address");
    closeRelayed();
    QUrl source = url;
    if (!isLoopback(url)) {
        // Through the relay: its limits end a server that never answers, which would otherwise hold the engine's
        // thread inside Qt's back end for as long as the connection stays open.
        MediaStreamRelay &relay = m_relay ? *m_relay : MediaStreamRelay::instance();
        HttpHeaders headers;
        // Goes to the relay with the real address, because the engine is given only the relay's
        // address.
        headers.set("User-Agent", mediaUserAgents::audioPlayer.toUtf8());
        const std::optional<QUrl> relayed = relay.open(url, std::move(headers));
        if (!relayed)
            throw MediaPlayerError(MediaPlayerError::Player::Audio, MediaPlayerError::Kind::Load,
                u"the stream's address cannot be opened"_s);
        // Kept so that the next source, or shutDown(), can close it.
        m_relayed = *relayed;
        source = *relayed;
    }
    // Never the address itself in a message: it may carry a stream's private path.
    QCoro::Task<std::optional<std::chrono::milliseconds>> loading = load(source, u"the stream"_s);
    co_return co_await std::move(loading);
}

QCoro::Task<> QtAudioPlayer::setVolume(double volume)
{
    requireUsable();
    // Out of range levels are pulled in: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    const double level = std::clamp(volume, 0.0, 1.0);
    m_channel->send([level](QtAudioEngine &engine) { engine.setVolume(level); });
    co_return;
}

// Finishes when the command is posted. playing() turns true only when the engine's report comes
// back.
QCoro::Task<> QtAudioPlayer::play()
{
    requireUsable();
    // Qt's FFmpeg back end crashes when it plays with no output device at all: fail like a broken file instead.
    if (QMediaDevices::audioOutputs().isEmpty())
        throw std::runtime_error("Дыбыс шығаратын құрылғы табылмады.");
    m_channel->send([](QtAudioEngine &engine) { engine.play(); });
    co_return;
}

// playing() may still answer true just afterwards, until the engine reports the change.
QCoro::Task<> QtAudioPlayer::pause()
{
    requireUsable();
    m_channel->send([](QtAudioEngine &engine) { engine.pause(); });
    co_return;
}

QCoro::Task<> QtAudioPlayer::stop()
{
    requireUsable();
    m_channel->send([](QtAudioEngine &engine) { engine.stop(); });
    co_return;
}

// Position listeners hear nothing from this call itself, and a position report already on its way
// can briefly put the older value back.
QCoro::Task<> QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    requireUsable();
    m_position = position; // until the engine reports where it is
    m_channel->send([at = position.count()](QtAudioEngine &engine) { engine.seek(at); });
    co_return;
}

QCoro::Task<> QtAudioPlayer::setPlaybackRate(double rate)
{
    requireUsable();
    m_channel->send([rate](QtAudioEngine &engine) { engine.setPlaybackRate(rate); });
    co_return;
}

// A load still waiting ends with OperationCancelled on a later turn. State and playing are set by
// hand since no report can arrive any more, and listeners are not told; the last position stays.
QCoro::Task<> QtAudioPlayer::dispose()
{
    shutDown();
    m_state = ProcessingState::Idle;
    m_playing = false;
    co_return;
}

AudioPlayer::ProcessingState QtAudioPlayer::processingState() const
{
    return m_state;
}

// The last reported or sought position, not advanced between reports.
std::chrono::milliseconds QtAudioPlayer::position() const
{
    return m_position;
}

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
    return m_playing;
}

Subscription QtAudioPlayer::onPlaying(std::function<void(bool)> listener)
{
    return m_playingChanges.listen([listener = std::move(listener)](const bool &playing) { listener(playing); });
}

Subscription QtAudioPlayer::onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener)
{
    return m_durations.listen(std::move(listener));
}

// The clock is held by reference and the relay by plain pointer, so both must outlive the factory
// and every player it makes.
AudioPlayerFactory QtAudioPlayer::factory(Clock &clock, std::chrono::milliseconds loadLimit, MediaStreamRelay *relay)
{
    return [&clock, loadLimit, relay] { return std::make_unique<QtAudioPlayer>(clock, loadLimit, relay); };
}
