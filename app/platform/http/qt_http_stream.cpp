#include "app/platform/http/qt_http_stream.h"

#include "app/platform/http/qt_http_exchange.h"

#include <QNetworkReply>
#include <algorithm>

namespace {

// A piece is whatever has arrived, up to this: each read costs a turn of the event loop, so small pieces made the
// loop's wake-ups, not the bytes, the limit of a fast download.
constexpr qint64 kMostPerPiece = 1024 * 1024;

} // namespace

QtHttpStream::QtHttpStream(std::unique_ptr<QtHttpExchange> exchange)
    : HttpStream(exchange->head().status, exchange->head().headers, exchange->reply()->url())
    , m_exchange(std::move(exchange))
{
}

QtHttpStream::~QtHttpStream() = default;

QCoro::Task<QByteArray> QtHttpStream::read()
{
    for (;;) {
        m_exchange->throwIfAborted();
        QNetworkReply *reply = m_exchange->reply();
        if (reply->bytesAvailable() > 0) {
            QByteArray piece = reply->read(std::min(reply->bytesAvailable(), kMostPerPiece));
            m_exchange->noteRead();
            co_return piece;
        }
        if (m_exchange->isFinished()) {
            m_exchange->throwIfFailed();
            co_return QByteArray();
        }
        co_await m_exchange->waitForChange();
    }
}
