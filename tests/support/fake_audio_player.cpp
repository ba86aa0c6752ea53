#include "tests/support/fake_audio_player.h"

#include <stdexcept>

FakeAudioPlayer::FakeAudioPlayer(std::shared_ptr<Log> log)
    : m_log(std::move(log))
{
    ++m_log->created;
}

QCoro::Task<> FakeAudioPlayer::call(std::shared_ptr<Log> log, QString call)
{
    log->calls.append(call);
    if (!log->holding.isEmpty() && call.startsWith(log->holding)) {
        const std::shared_ptr<CompletionGate> gate = log->gate;
        co_await gate->wait();
    }
    if (!log->failing.isEmpty() && call.startsWith(log->failing) && log->failuresLeft > 0) {
        --log->failuresLeft;
        throw std::runtime_error("fake audio failure: " + call.toStdString());
    }
}

QCoro::Task<> FakeAudioPlayer::setAsset(QString key)
{
    return call(m_log, QStringLiteral("setAsset ") + key);
}

QCoro::Task<> FakeAudioPlayer::setVolume(double volume)
{
    return call(m_log, QStringLiteral("volume ") + QString::number(volume));
}

QCoro::Task<> FakeAudioPlayer::play()
{
    return call(m_log, QStringLiteral("play"));
}

QCoro::Task<> FakeAudioPlayer::pause()
{
    return call(m_log, QStringLiteral("pause"));
}

QCoro::Task<> FakeAudioPlayer::stop()
{
    return call(m_log, QStringLiteral("stop"));
}

QCoro::Task<> FakeAudioPlayer::seek(std::chrono::milliseconds position)
{
    return call(m_log, QStringLiteral("seek ") + QString::number(position.count()));
}

QCoro::Task<> FakeAudioPlayer::dispose()
{
    return call(m_log, QStringLiteral("dispose"));
}

AudioPlayerFactory FakeAudioPlayer::factory(std::shared_ptr<Log> log)
{
    return [log] { return std::make_unique<FakeAudioPlayer>(log); };
}
