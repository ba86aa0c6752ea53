#include "app/platform/qt_audio_player.h"

#include "app/platform/asset_bundle.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

QtAudioPlayer::QtAudioPlayer() = default;

QtAudioPlayer::~QtAudioPlayer()
{
    // The player goes before the output it plays into.
    m_player.reset();
    m_output.reset();
}

QMediaPlayer &QtAudioPlayer::media()
{
    if (m_disposed)
        throw std::runtime_error("the audio player is disposed");
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_output->setVolume(static_cast<float>(m_volume));
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
    }
    return *m_player;
}

QCoro::Task<> QtAudioPlayer::setAsset(QString key)
{
    const QString path = AssetBundle::root().filePath(key); // throws for a key outside the bundle
    if (!QFileInfo(path).isFile())
        throw AssetBundle::Error("missing asset: " + key.toStdString());
    media().setSource(QUrl::fromLocalFile(path));
    co_return;
}

QCoro::Task<> QtAudioPlayer::setVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    media();
    m_output->setVolume(static_cast<float>(m_volume));
    co_return;
}

QCoro::Task<> QtAudioPlayer::play()
{
    media().play();
    co_return;
}

QCoro::Task<> QtAudioPlayer::pause()
{
    media().pause();
    co_return;
}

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

QCoro::Task<> QtAudioPlayer::dispose()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_output.reset();
    m_disposed = true;
    co_return;
}

AudioPlayerFactory QtAudioPlayer::factory()
{
    return [] { return std::make_unique<QtAudioPlayer>(); };
}
