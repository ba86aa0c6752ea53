/*
 * Plays no media: calls become log lines and a few state fields, and listeners hear of changes
 * through one stream. A player registers itself in the shared log when made, and reports a picture
 * size only once initialize has passed the gate and the failure check. The position moves only
 * when it is set from outside; no time runs here.
 */
#include "fake_video_player.h"

#include <QColor>
#include <stdexcept>

using namespace Qt::StringLiterals;

FakeVideoPlayer::FakeVideoPlayer(QUrl url, std::shared_ptr<Log> log)
    : m_name(url.fileName())
    , m_log(std::move(log))
{
    ++m_log->alive;
    m_log->calls << u"make "_s + m_name;
}

FakeVideoPlayer::~FakeVideoPlayer()
{
    --m_log->alive;
}

QCoro::Task<> FakeVideoPlayer::initialize()
{
    // Locals only after the wait: the test may drop every other reference meanwhile.
    const std::shared_ptr<Log> log = m_log;
    const QString name = m_name;
    const std::shared_ptr<bool> initialized = m_initialized;
    log->calls << u"initialize "_s + name;
    if (log->holding.contains(name)) {
        // Log::hold sets both the name and its gate; a name put into `holding` alone makes at()
        // throw.
        const std::shared_ptr<CompletionGate> gate = log->gates.at(name);
        co_await gate->wait();
    }
    // Checked after the gate, so a test can hold a player and decide on its failure while it
    // waits.
    if (log->failing.contains(name))
        throw std::runtime_error("cannot open " + name.toStdString());
    log->calls << u"initialized "_s + name;
    *initialized = true;
}

void FakeVideoPlayer::play()
{
    m_log->calls << u"play "_s + m_name;
    m_playing = true;
    // The value carries nothing: onChanged drops it and just calls the listener.
    m_changes.add(0);
}

void FakeVideoPlayer::pause()
{
    m_log->calls << u"pause "_s + m_name;
    m_playing = false;
    m_changes.add(0);
}

void FakeVideoPlayer::seek(std::chrono::milliseconds position)
{
    m_log->calls << u"seek %1 %2"_s.arg(m_name).arg(position.count());
    m_position = position;
    m_changes.add(0);
}

QCoro::Task<> FakeVideoPlayer::dispose()
{
    // Logged once however often it is called; unlike pause, it stops playing without telling the
    // listeners.
    if (!m_disposed)
        m_log->calls << u"dispose "_s + m_name;
    m_disposed = true;
    m_playing = false;
    co_return;
}

QImage FakeVideoPlayer::currentFrame() const
{
    // A two-tone frame, so a picture shows where the video is drawn.
    QImage frame(320, 160, QImage::Format_RGB32);
    frame.fill(QColor(0x2f, 0x6f, 0x5a));
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width() / 2; ++x)
            frame.setPixel(x, y, qRgb(0xe8, 0xb0, 0x4a));
    }
    return frame;
}

Subscription FakeVideoPlayer::onChanged(std::function<void()> listener)
{
    return m_changes.listen([listener = std::move(listener)](const int &) { listener(); });
}


void FakeVideoPlayer::setPlaybackRate(double rate)
{
    // A rate of 1.0 is logged as "rate A 1", without decimals.
    m_log->calls << u"rate %1 %2"_s.arg(m_name).arg(rate);
}

void FakeVideoPlayer::advanceTo(std::chrono::milliseconds position)
{
    m_position = position;
    m_changes.add(0);
}

void FakeVideoPlayer::finish()
{
    m_playing = false;
    m_changes.add(0);
}

VideoPlayerFactory FakeVideoPlayer::factory(
    std::shared_ptr<Log> log, std::function<void(const std::shared_ptr<FakeVideoPlayer> &)> made)
{
    return [log = std::move(log), made = std::move(made)](const QUrl &url) -> std::shared_ptr<VideoPlayer> {
        auto player = std::make_shared<FakeVideoPlayer>(url, log);
        // Runs before the caller gets the player, so the test can keep a reference of its own;
        // that reference also keeps the player counted in `alive`.
        if (made)
            made(player);
        return player;
    };
}
