/*
 * Forwards the reader's read-aloud calls to one shared ZelmoraTtsBookReader. The coroutine methods
 * copy the shared pointer into their own frame before calling the engine, so they need nothing
 * from this object once the wait begins. State, karaoke and engine info are read straight through,
 * while changes arrive as Qt signals wrapped in Subscriptions. Disposal starts the wind-down and
 * leaves a separate task holding the engine until that is over.
 */
#include "app/services/reader/tts_book_reader_read_aloud.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"

namespace {

// Holds the engine until its wind-down has released the player.
QCoro::Task<> keepUntilDisposed(std::shared_ptr<ZelmoraTtsBookReader> reader)
{
    // The pointer is taken by value, so the coroutine frame owns a share; a reference parameter
    // could dangle once the caller returns.
    QCoro::Task<> winding = reader->disposed();
    co_await std::move(winding);
}

} // namespace

TtsBookReaderReadAloud::TtsBookReaderReadAloud(std::shared_ptr<ZelmoraTtsBookReader> reader)
    : m_reader(std::move(reader))
{
}

TtsBookReaderReadAloud::~TtsBookReaderReadAloud() = default;

Subscription TtsBookReaderReadAloud::onChanged(std::function<void()> listener)
{
    // The engine is both sender and context object, so the connection ends with the engine and the
    // listener runs in the engine's thread.
    const QMetaObject::Connection connection
        = QObject::connect(m_reader.get(), &ZelmoraTtsBookReader::stateChanged, m_reader.get(), std::move(listener));
    // The handle captures the connection and not the engine, so a subscription left open does not
    // prolong the engine's life; disconnecting after the engine has gone does nothing.
    return Subscription([connection] { QObject::disconnect(connection); });
}

const ZelmoraTtsReaderState &TtsBookReaderReadAloud::state() const
{
    return m_reader->state();
}

std::optional<ZelmoraTtsKaraokeState> TtsBookReaderReadAloud::karaoke() const
{
    return m_reader->karaoke();
}

Subscription TtsBookReaderReadAloud::onKaraoke(std::function<void()> listener)
{
    const QMetaObject::Connection connection
        = QObject::connect(m_reader.get(), &ZelmoraTtsBookReader::karaokeChanged, m_reader.get(), std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

QCoro::Task<> TtsBookReaderReadAloud::stop()
{
    // From here on the frame's own share is used, because m_reader goes away with this object if
    // it is destroyed during the wait.
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> stopping = reader->stop();
    co_await std::move(stopping);
}

void TtsBookReaderReadAloud::dispose()
{
    m_reader->dispose();
    // The task gets its own share, so this object may be destroyed right after dispose() returns.
    GlobalErrorHandler::startGuarded(keepUntilDisposed(m_reader));
}

// Each call keeps the engine alive until it has answered, even when the screen lets go of it meanwhile.
QCoro::Task<> TtsBookReaderReadAloud::startOrToggle(QList<ZelmoraTtsBookSegment> segments, int startPosition)
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->startOrToggle(std::move(segments), startPosition);
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::startReading(QList<ZelmoraTtsBookSegment> segments, int startPosition)
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->startReading(std::move(segments), startPosition);
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::pause()
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->pause();
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::resume()
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->resume();
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::skipNext()
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->skipNext();
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::skipPrevious()
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->skipPrevious();
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::setSpeed(double speed)
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->setSpeed(speed);
    co_await std::move(task);
}

QCoro::Task<> TtsBookReaderReadAloud::setVoiceIndex(int index)
{
    const std::shared_ptr<ZelmoraTtsBookReader> reader = m_reader;
    QCoro::Task<> task = reader->setVoiceIndex(index);
    co_await std::move(task);
}

bool TtsBookReaderReadAloud::punctuationProsody() const
{
    // While there is no engine info the answer is false, so callers need no check of their own.
    return m_reader->engineInfo() && m_reader->engineInfo()->punctuationProsody;
}
