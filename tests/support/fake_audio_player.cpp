/*
 * Simulates playback on a clock, without sound, and writes the calls to a shared log. The calls
 * pass through one static coroutine that logs them, may hold them at a gate and may fail them; a
 * method that changes the player afterwards first checks that it still exists. Loading a source
 * sets its length, play arms a timer for what remains, and the timer's end reports the final
 * position and then Completed. A source must be loaded through setFilePath or setUrl before play
 * does more than log.
 */
#include "tests/support/fake_audio_player.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <stdexcept>

// Coroutines still waiting in a held call share this flag and read it on resuming, before they
// touch a member.
FakeAudioPlayer::~FakeAudioPlayer()
{
    *m_alive = false;
}

FakeAudioPlayer::FakeAudioPlayer(std::shared_ptr<Log> log, Clock *clock)
    : m_log(std::move(log))
    , m_clock(clock)
{
    ++m_log->created;
}

// Being static and owning a reference to the log, this can finish after the player is gone.
// Holding and failing match by prefix, so "set" covers setAsset, setFile and setUrl; the empty
// checks are needed because an empty prefix would match everything.
QCoro::Task<> FakeAudioPlayer::call(std::shared_ptr<Log> log, QString call)
{
    log->calls.append(call);
    if (!log->holding.isEmpty() && call.startsWith(log->holding)) {
        // The local copy keeps this gate alive if hold() puts a new one in the log meanwhile.
        const std::shared_ptr<CompletionGate> gate = log->gate;
        co_await gate->wait();
    }
    // Checked after the gate, so a failure scripted while the call is held still applies to it.
    if (!log->failing.isEmpty() && call.startsWith(log->failing) && log->failuresLeft > 0) {
        --log->failuresLeft;
        throw std::runtime_error("fake audio failure: " + call.toStdString());
    }
}

// No file name is stored, so a later play on an asset alone is logged but runs no clock.
QCoro::Task<> FakeAudioPlayer::setAsset(QString key)
{
    return call(m_log, QStringLiteral("setAsset ") + key);
}

std::optional<std::chrono::milliseconds> FakeAudioPlayer::wavDuration(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A canonical PCM WAV header takes 44 bytes, with the byte rate at offset 28 in little-endian
    // order. A shorter file or other markers give no duration.
    const QByteArray header = file.read(44);
    if (header.size() < 44 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
        return std::nullopt;
    const quint32 byteRate = qFromLittleEndian<quint32>(header.constData() + 28);
    if (byteRate == 0)
        return std::nullopt;
    // What follows the header counts as sound: 32044 bytes at 16000 bytes per second give 32000 *
    // 1000 / 16000 = 2000 ms.
    return std::chrono::milliseconds((file.size() - 44) * 1000 / byteRate);
}

QCoro::Task<std::optional<std::chrono::milliseconds>> FakeAudioPlayer::setFilePath(QString path)
{
    // The old source's end is cancelled before the call can be held, so it cannot fire during
    // loading.
    m_end.cancel();
    setPlaying(false);
    m_fileName = QFileInfo(path).fileName();
    const std::shared_ptr<bool> alive = m_alive;
    co_await call(m_log, QStringLiteral("setFile ") + m_fileName);
    if (!*alive)
        co_return std::nullopt;
    // Checked after the call is logged and released, so a missing file still leaves its "setFile"
    // entry.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("missing audio file");
    const std::optional<std::chrono::milliseconds> own = wavDuration(path);
    // Playback runs for the file's own length even when reportedDuration tells listeners and the
    // caller something else. A file without a readable header gets length 0.
    m_length = own.value_or(std::chrono::milliseconds(0));
    m_playedBefore = std::chrono::milliseconds(0);
    // Ready also replaces an earlier Completed, in which play would refuse to start.
    setState(ProcessingState::Ready);
    m_durations.add(m_log->reportedDuration ? *m_log->reportedDuration : own);
    co_return m_log->reportedDuration ? *m_log->reportedDuration : own;
}

QCoro::Task<std::optional<std::chrono::milliseconds>> FakeAudioPlayer::setUrl(QUrl url)
{
    m_end.cancel();
    setPlaying(false);
    m_fileName = url.toString();
    const std::shared_ptr<bool> alive = m_alive;
    co_await call(m_log, QStringLiteral("setUrl ") + m_fileName);
    if (!*alive)
        co_return std::nullopt;
    // The outer optional says whether a duration is scripted, the inner one whether it is known.
    // Either being empty gives length 0 here and an unknown duration to listeners.
    m_length = m_log->reportedDuration ? m_log->reportedDuration->value_or(std::chrono::milliseconds(0))
                                       : std::chrono::milliseconds(0);
    m_playedBefore = std::chrono::milliseconds(0);
    setState(ProcessingState::Ready);
    m_durations.add(m_log->reportedDuration ? *m_log->reportedDuration : std::nullopt);
    co_return m_log->reportedDuration ? *m_log->reportedDuration : std::nullopt;
}

std::chrono::milliseconds FakeAudioPlayer::position() const
{
    if (!m_playing || m_clock == nullptr)
        return m_playedBefore;
    // With 500 ms played before and a start at 2000000 us, a clock at 2300000 us gives 300 ms
    // running and position 800 ms. The cap below keeps it from passing the length.
    const auto running = std::chrono::milliseconds((m_clock->steadyMicros() - m_playStartMicros) / 1000);
    return std::min(m_length, m_playedBefore + running);
}

void FakeAudioPlayer::setState(ProcessingState state)
{
    m_state = state;
    m_states.add(state);
}

void FakeAudioPlayer::setPlaying(bool playing)
{
    // Listeners hear changes only, unlike setState, which reports a repeated state again.
    if (m_playing == playing)
        return;
    m_playing = playing;
    m_playingChanges.add(playing);
}

void FakeAudioPlayer::reportPosition(std::chrono::milliseconds position)
{
    m_playedBefore = position;
    m_positions.add(position);
}

void FakeAudioPlayer::reportDuration(std::chrono::milliseconds length)
{
    m_length = length;
    m_durations.add(length);
}

// Ends playback from the stream's side: unlike finish, it leaves the position and the log's
// finished list as they are.
void FakeAudioPlayer::reportCompleted()
{
    setPlaying(false);
    setState(ProcessingState::Completed);
}

void FakeAudioPlayer::finish()
{
    setPlaying(false);
    m_playedBefore = m_length;
    m_log->finished.append(m_fileName);
    // The clock is not null here, because play arms the timer only after checking it.
    m_log->endTimesMs.append(m_clock->steadyMicros() / 1000);
    // The position is moved to the end and reported before Completed, so a listener to that state
    // finds position() at the full length.
    m_positions.add(m_length);
    setState(ProcessingState::Completed);
}

Subscription FakeAudioPlayer::onProcessingState(std::function<void(ProcessingState)> listener)
{
    return m_states.listen([listener = std::move(listener)](const ProcessingState &state) { listener(state); });
}

Subscription FakeAudioPlayer::onError(std::function<void(const QString &)> listener)
{
    return m_errors.listen(std::move(listener));
}

Subscription FakeAudioPlayer::onPosition(std::function<void(std::chrono::milliseconds)> listener)
{
    return m_positions.listen(
        [listener = std::move(listener)](const std::chrono::milliseconds &position) { listener(position); });
}

QCoro::Task<> FakeAudioPlayer::setVolume(double volume)
{
    return call(m_log, QStringLiteral("volume ") + QString::number(volume));
}

QCoro::Task<> FakeAudioPlayer::play()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await call(m_log, QStringLiteral("play"));
    if (!*alive)
        co_return;
    // After Completed, play stays refused until a source is loaded again or stop returns the state
    // to Idle. A second play while playing must not reset the start time.
    if (m_clock == nullptr || m_fileName.isEmpty() || m_playing || m_state == ProcessingState::Completed)
        co_return;
    // One scripted error is used up per play, and the player stays not playing.
    if (m_log->playErrorsLeft > 0) {
        --m_log->playErrorsLeft;
        m_errors.add(m_log->playError);
        co_return;
    }
    setPlaying(true);
    m_playStartMicros = m_clock->steadyMicros();
    m_log->playTimesMs.append(m_playStartMicros / 1000);
    // Only the rest is timed: a 2000 ms source resumed at 500 ms ends after 1500 ms.
    m_end = m_clock->singleShot(m_length - m_playedBefore, [this] { finish(); });
}

QCoro::Task<> FakeAudioPlayer::pause()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await call(m_log, QStringLiteral("pause"));
    if (!*alive)
        co_return;
    // Must come before setPlaying(false): position() adds the running time only while playing, so
    // the other order would lose the current run.
    m_playedBefore = position();
    setPlaying(false);
    m_end.cancel();
}

QCoro::Task<> FakeAudioPlayer::stop()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await call(m_log, QStringLiteral("stop"));
    if (!*alive)
        co_return;
    m_end.cancel();
    setPlaying(false);
    // The source and its length are kept, so a later play starts the same source from zero.
    m_playedBefore = std::chrono::milliseconds(0);
    if (!m_fileName.isEmpty())
        setState(ProcessingState::Idle);
}

// Only logged: the position and the end timer stay as they are.
QCoro::Task<> FakeAudioPlayer::seek(std::chrono::milliseconds position)
{
    return call(m_log, QStringLiteral("seek ") + QString::number(position.count()));
}

QCoro::Task<> FakeAudioPlayer::setPlaybackRate(double rate)
{
    return call(m_log, QStringLiteral("rate ") + QString::number(rate));
}

QCoro::Task<> FakeAudioPlayer::dispose()
{
    m_end.cancel();
    // Set directly instead of through setPlaying, so disposing sends no playing change to
    // listeners.
    m_playing = false;
    return call(m_log, QStringLiteral("dispose"));
}

Subscription FakeAudioPlayer::onPlaying(std::function<void(bool)> listener)
{
    return m_playingChanges.listen([listener = std::move(listener)](const bool &playing) { listener(playing); });
}

Subscription FakeAudioPlayer::onDuration(std::function<void(std::optional<std::chrono::milliseconds>)> listener)
{
    return m_durations.listen(std::move(listener));
}

AudioPlayerFactory FakeAudioPlayer::factory(std::shared_ptr<Log> log, Clock *clock)
{
    return [log, clock] { return std::make_unique<FakeAudioPlayer>(log, clock); };
}
