#include "offline_media.h"

#include "app/platform/http/http_error.h"
#include "app/platform/http/http_stream.h"
#include "app/utils/async/completion_gate.h"

#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Its state never changes: play and pause do nothing, so onChanged drops the callback and returns
// an empty subscription. The 16:9 ratio must agree with the 640 × 360 size and frame.
class StillVideoPlayer final : public VideoPlayer {
public:
    explicit StillVideoPlayer(bool opens)
        : m_opens(opens)
    {
    }
    QCoro::Task<> initialize() override
    {
        if (!m_opens)
            co_await neverOpens().wait();
    }
    void play() override { }
    void pause() override { }
    QCoro::Task<> dispose() override { co_return; }
    bool isPlaying() const override { return false; }
    double aspectRatio() const override { return 16.0 / 9.0; }
    QSize videoSize() const override { return {640, 360}; }
    QImage currentFrame() const override
    {
        // Painted on the first call and then shared by all players; returning a QImage copies only
        // a reference to its pixels.
        static const QImage frame
            = offlineMedia::landscape({640, 360}, QColor(0x3B, 0x6E, 0xA8), QColor(0x4F, 0x8A, 0x3C));
        return frame;
    }
    Subscription onChanged(std::function<void()>) override { return {}; }

private:
    // Never destroyed: a loading player's wait stays parked to the end of the run.
    static CompletionGate &neverOpens()
    {
        // The reference to a heap object runs no destructor at exit, as a plain static gate would
        // while waits are still parked on it.
        static CompletionGate &gate = *new CompletionGate;
        return gate;
    }
    bool m_opens;
};

} // namespace

namespace offlineMedia {

QCoro::Task<HttpResponse> OfflineClient::send(HttpRequest)
{
    throw HttpError(HttpError::Kind::Network, u"the tool is offline"_s);
    // Never reached, but it makes the function a coroutine: the error is kept in the task and
    // thrown where the caller awaits it, not at the call itself. open() does the same.
    co_return HttpResponse {};
}

QCoro::Task<std::unique_ptr<HttpStream>> OfflineClient::open(HttpRequest)
{
    throw HttpError(HttpError::Kind::Network, u"the tool is offline"_s);
    co_return std::unique_ptr<HttpStream> {};
}

QCoro::Task<bool> FileCovers::cacheCoverForBook(BookModel, bool)
{
    co_return false;
}

QCoro::Task<std::optional<QString>> FileCovers::localCoverPathForBook(QString bookId)
{
    const auto found = files.constFind(bookId);
    // An unknown identifier gives no path. A known one is returned without a check that the file
    // exists.
    co_return found == files.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<HttpHeaders> FileCovers::coverRequestHeaders(QUrl)
{
    co_return HttpHeaders {};
}

QImage cover(QColor top, QColor bottom, const QString &title)
{
    QImage image(200, 280, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 280);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 220));
    QFont font = painter.font();
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(16, 40, 168, 200), Qt::AlignHCenter | Qt::TextWordWrap, title);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(100, 230), 40, 20);
    return image;
}

QImage landscape(QSize size, QColor sky, QColor hill)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.lighter(150));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xE0, 0x8A));
    painter.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.3), size.height() * 0.12, size.height() * 0.12);
    painter.setBrush(hill);
    // The centre lies below the lower edge, so only the top of the ellipse shows as a hill: at a
    // height of 360 the centre is at 396 and the radius 180, which puts the crest at 216.
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.6, size.height() * 0.5);
    painter.setBrush(hill.darker(130));
    painter.drawEllipse(QPointF(size.width() * 0.85, size.height() * 1.15), size.width() * 0.5, size.height() * 0.45);
    return image;
}

VideoPlayerFactory stillVideoPlayers()
{
    return [](const QUrl &url) -> std::shared_ptr<VideoPlayer> {
        // Only the path part counts; "loading" in the host or the query has no effect.
        return std::make_shared<StillVideoPlayer>(!url.path().contains(u"loading"_s));
    };
}

} // namespace offlineMedia
