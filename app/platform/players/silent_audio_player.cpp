/*
 * Imitates playback without making a sound, with a steady clock for the position and a one-shot
 * timer for the end. The length comes from the header of a WAV file. The position is the time
 * played before the last start plus the time since then, so play() and pause() only have to keep
 * those two values right.
 */
#include "app/platform/players/silent_audio_player.h"

#include "app/utils/async/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

SilentAudioPlayer::SilentAudioPlayer(Clock &clock)
    : m_clock(clock)
{
}

// Takes everything after the first 44 bytes as sound. A file that is shorter, or is not RIFF and
// WAVE, has no known length.
std::optional<std::chrono::milliseconds> SilentAudioPlayer::wavDuration(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(44);
    if (header.size() < 44 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE")
        return std::nullopt;
    const quint32 byteRate = qFromLittleEndian<quint32>(header.constData() + 28);
    if (byteRate == 0)
        return std::nullopt;
    // With 32000 bytes a second, a file of 64044 bytes holds 64000 * 1000 / 32000 = 2000 ms.
    return std::chrono::milliseconds((file.size() - 44) * 1000 / byteRate);
}

// Accepts any key without looking for it and counts the asset as 0 ms long.
QCoro::Task<> SilentAudioPlayer::setAsset(QString)
{
    m_length = std::chrono::milliseconds(0);
    setState(ProcessingState::Ready);
    co_return;
}

QCoro::Task<std::optional<std::chrono::milliseconds>> SilentAudioPlayer::setFilePath(QString path)
{
    // Before the file check, so the old timer cannot mark a new source as completed; a missing
    // file therefore ends the current run too.
    m_end.cancel();
    m_playing = false;
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("missing audio file: " + path.toStdString());
    const std::optional<std::chrono::milliseconds> length = wavDuration(path);
    // An unknown length plays as 0 ms, while the caller still gets none.
    m_length = length.value_or(std::chrono::milliseconds(0));
    m_playedBefore = std::chrono::milliseconds(0);
    setState(ProcessingState::Ready);
    co_return length;
}

QCoro::Task<> SilentAudioPlayer::setVolume(double)
{
    co_return;
}

std::chrono::milliseconds SilentAudioPlayer::position() const
{
    if (!m_playing)
        return m_playedBefore;
    const auto running = std::chrono::milliseconds((m_clock.steadyMicros() - m_playStartMicros) / 1000);
    // With 500 ms played before and 1250000 microseconds since the start this is 1750 ms, held at
    // the length in case the timer is late.
    return std::min(m_length, m_playedBefore + running);
}

// Works only from Ready, so after Completed or Idle a source must be set again.
QCoro::Task<> SilentAudioPlayer::play()
{
    if (m_playing || m_state != ProcessingState::Ready)
        co_return;
    m_playing = true;
    m_playStartMicros = m_clock.steadyMicros();
    // Runs for what is left: 2000 ms with 500 played gives 1500.
    m_end = m_clock.singleShot(m_length - m_playedBefore, [this] {
        m_playing = false;
        m_playedBefore = m_length;
        m_positions.add(m_length);
        setState(ProcessingState::Completed);
    });
}

QCoro::Task<> SilentAudioPlayer::pause()
{
    // Read before m_playing is cleared, or the time since the start would be lost. The state stays
    // Ready, so play() can resume.
    m_playedBefore = position();
    m_playing = false;
    m_end.cancel();
    co_return;
}

QCoro::Task<> SilentAudioPlayer::stop()
{
    m_end.cancel();
    m_playing = false;
    m_playedBefore = std::chrono::milliseconds(0);
    setState(ProcessingState::Idle);
    co_return;
}

QCoro::Task<> SilentAudioPlayer::seek(std::chrono::milliseconds position)
{
    // Held within the source: at a length of 2000 ms, 9000 becomes 2000.
    m_playedBefore = std::clamp(position, std::chrono::milliseconds(0), m_length);
    co_return;
}

QCoro::Task<> SilentAudioPlayer::dispose()
{
    // The timer's callback uses this player, so it must not fire later.
    m_end.cancel();
    m_playing = false;
    co_return;
}

void SilentAudioPlayer::setState(ProcessingState state)
{
    m_state = state;
    m_states.add(state);
}

Subscription SilentAudioPlayer::onProcessingState(std::function<void(ProcessingState)> listener)
{
    return m_states.listen([listener = std::move(listener)](const ProcessingState &state) { listener(state); });
}

Subscription SilentAudioPlayer::onError(std::function<void(const QString &)> listener)
{
    return m_errors.listen(std::move(listener));
}

Subscription SilentAudioPlayer::onPosition(std::function<void(std::chrono::milliseconds)> listener)
{
    return m_positions.listen(
        [listener = std::move(listener)](const std::chrono::milliseconds &position) { listener(position); });
}

// The clock must outlive the players made here.
AudioPlayerFactory SilentAudioPlayer::factory(Clock &clock)
{
    return [&clock] { return std::make_unique<SilentAudioPlayer>(clock); };
}
