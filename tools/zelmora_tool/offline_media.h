#pragma once

#include "app/platform/http/http_client.h"
#include "app/platform/players/video_player.h"
#include "app/services/books/book_cover_source.h"

#include <QHash>
#include <QImage>

// What the tool's content pictures draw media with: no network (pictures come from "data:" addresses), covers from
// files, and a video player that shows one still frame or stays loading.
namespace offlineMedia {

class OfflineClient final : public HttpClient {
public:
    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    QCoro::Task<std::unique_ptr<HttpStream>> open(HttpRequest request) override;
};

// Covers only from files already on disk, by book identifier.
class FileCovers final : public BookCoverSource {
public:
    QHash<QString, QString> files;

    QCoro::Task<bool> cacheCoverForBook(BookModel book, bool force) override;
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString bookId) override;
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) override;
};

// A hill under a sky with a sun, as a stand-in picture.
QImage landscape(QSize size, QColor sky, QColor hill);

// A 200 × 280 book cover: the title over a vertical gradient.
QImage cover(QColor top, QColor bottom, const QString &title);

// Players that open at once and show a still landscape, except for addresses whose path holds "loading": those
// never open, so the loading box shows.
VideoPlayerFactory stillVideoPlayers();

} // namespace offlineMedia
