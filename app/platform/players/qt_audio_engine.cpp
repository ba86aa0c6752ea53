#include "app/platform/players/qt_audio_engine.h"

#include <QAudioOutput>

using Report = QtAudioEngine::Report;

QtAudioEngine::QtAudioEngine(Sink sink)
    : m_sink(std::move(sink))
{
}

QtAudioEngine::~QtAudioEngine()
{
    // The player goes before the output it plays into.
    if (m_player)
        m_player->stop();
    m_player.reset();
    m_output.reset();
}

QMediaPlayer &QtAudioEngine::media()
{
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_output->setVolume(static_cast<float>(m_volume));
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        QMediaPlayer *player = m_player.get();
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            Report report;
            report.status = status;
            m_sink(report);
            if (status == QMediaPlayer::LoadingMedia)
                m_sawLoading = true;
            else if (m_sawLoading)
                finishLoad();
        });
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
            Report report;
            report.kind = Report::Kind::Error;
            report.error = error;
            report.text = text;
            m_sink(report);
            // The back end may leave a stream it could not open "loading": the failure ends the load.
            if (m_sawLoading)
                finishLoad();
        });
        connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
            Report report;
            report.kind = Report::Kind::Position;
            report.value = position;
            m_sink(report);
        });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            Report report;
            report.kind = Report::Kind::Playing;
            report.playing = state == QMediaPlayer::PlayingState;
            m_sink(report);
        });
        connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
            Report report;
            report.kind = Report::Kind::Duration;
            report.value = duration;
            m_sink(report);
        });
    }
    return *m_player;
}

void QtAudioEngine::load(quint64 generation, const QUrl &source)
{
    finishLoad(); // a load still under way ends with what it has
    QMediaPlayer &player = media();
    // Qt stops the old source first, and the old source's status comes from inside setSource ("loaded", or "at its
    // end"): only what follows the new source's "loading" belongs to this load. The same source again is not
    // loaded again, and no source loads nothing.
    const bool again = player.source() == source;
    m_loading = generation;
    m_sawLoading = false;
    m_source.set(player, source); // may take as long as the stream's server does
    if (m_loading != generation)
        return;
    if (again || source.isEmpty()
        || (m_sawLoading
            && (player.mediaStatus() != QMediaPlayer::LoadingMedia || player.error() != QMediaPlayer::NoError)))
        finishLoad();
}

void QtAudioEngine::drop(quint64 generation)
{
    if (m_loading == generation && m_player && m_player->mediaStatus() == QMediaPlayer::LoadingMedia)
        m_player->setSource(QUrl());
}

void QtAudioEngine::finishLoad()
{
    if (!m_loading)
        return;
    Report report;
    report.kind = Report::Kind::Loaded;
    report.generation = *std::exchange(m_loading, std::nullopt);
    if (m_player) {
        report.status = m_player->mediaStatus();
        report.error = m_player->error();
        report.text = m_player->errorString();
        report.value = m_player->duration();
    }
    m_sink(report);
}

void QtAudioEngine::play()
{
    media().play();
}

void QtAudioEngine::pause()
{
    media().pause();
}

void QtAudioEngine::stop()
{
    media().stop();
}

void QtAudioEngine::seek(qint64 milliseconds)
{
    media().setPosition(milliseconds);
}

void QtAudioEngine::setVolume(double volume)
{
    m_volume = volume;
    if (m_output)
        m_output->setVolume(static_cast<float>(volume));
}

void QtAudioEngine::setPlaybackRate(double rate)
{
    media().setPlaybackRate(rate);
}
