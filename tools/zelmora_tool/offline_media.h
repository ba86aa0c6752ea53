#pragma once

#include "app/platform/http_client.h"
#include "app/platform/video_player.h"
#include "app/services/books/book_cover_source.h"

#include <QImage>

// What the tool's content pictures draw media with: no network (pictures come from "data:" addresses), no cover
// cache, and a video player that shows one still frame or stays loading.
namespace offlineMedia {

class OfflineClient final : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;
};

class NoCovers final : public BookCoverSource {
public:
    QCoro::Task<bool> cacheCoverForBook(BookModel book, bool force) override;
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString bookId) override;
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) override;
};

// A hill under a sky with a sun, as a stand-in picture.
QImage landscape(QSize size, QColor sky, QColor hill);

// Players that open at once and show a still landscape, except for addresses whose path holds "loading": those
// never open, so the loading box shows.
VideoPlayerFactory stillVideoPlayers();

} // namespace offlineMedia
