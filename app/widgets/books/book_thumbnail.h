#pragma once

#include "app/models/books/book_model.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BookCoverDecoration;
class BookCoverSource;
class BookDownloadAnimation;
class Clock;
class PictureSourceLoader;
class ResilientNetworkImage;

// What a cover shows besides the picture.
struct BookThumbnailOptions {
    // Also try the covers packed with the application (the bookshelf).
    bool useBundledCovers = false;
    // A cloud badge on books not downloaded yet (the home shelves).
    bool showDownloadBadge = false;
};

// A book's cover from the best source it can find: the cover file cached on disk, then packed covers, then the
// server's addresses (with the book's update time in "v" so a replaced cover gets a new address), ending on a
// placeholder. It asks the cover cache once per book key to fetch the file and shows the file once the cache has
// it; a file rewritten in place is read anew. Optionally a download badge and a download-progress overlay.
class BookThumbnail : public QWidget {
    Q_OBJECT

public:
    static inline const QString kPackedCoverPrefix = QStringLiteral("assets/offline/images/books/");

    // clock: where the download animation runs. covers and loader: the process's when null. They must outlive the
    // cover.
    BookThumbnail(BookModel book, QSize size, Clock &clock, BookThumbnailOptions options = {},
        QWidget *parent = nullptr, BookCoverSource *covers = nullptr, PictureSourceLoader *loader = nullptr);
    ~BookThumbnail() override;

    // The owner's newer record of the shown book, or another book.
    void setBook(BookModel book);
    const BookModel &book() const { return m_book; }
    void setDownloading(bool downloading, double progress);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    const QStringList &sources() const { return m_sources; }
    ResilientNetworkImage *image() const { return m_image; }
    bool showsBadge() const;
    BookDownloadAnimation *overlayAnimation() const { return m_animation; }

    // The ordered sources for a book: the local cover file (when it exists) or packed path, packed candidates, then
    // the server's addresses with the version query; each once.
    static QStringList buildSources(const BookModel &book, const QString &localCoverPath, bool useBundledCovers);
    // The URL with "v" set to updatedAt (replacing one there), for http and https URLs when updatedAt > 0.
    static QString appendVersionQuery(const QString &url, qint64 updatedAt);
    // "path:size:modified-ms" of an existing file, the path alone when its details cannot be read, else none.
    static std::optional<QString> localCoverFileSignature(const QString &path);

signals:
    // The cover cache was asked for the book's file (once per book key).
    void coverCacheAsked(const QString &bookId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildSources();
    void primeLocalCache();
    QCoro::Task<> cacheCoverLocallyAndRefresh(BookModel book);
    QCoro::Task<> resolveLocalCoverPath();
    void layoutChildren();

    BookModel m_book;
    BookThumbnailOptions m_options;
    BookCoverSource &m_covers;
    PictureSourceLoader &m_loader;
    Clock &m_clock;
    QString m_localCoverPath;
    std::optional<QString> m_localCoverSignature;
    QStringList m_sources;
    std::optional<QString> m_primedKey;
    bool m_downloading = false;
    double m_progress = 0;
    std::function<void()> m_onTap;
    ResilientNetworkImage *m_image;
    BookCoverDecoration *m_decoration;
    BookDownloadAnimation *m_animation = nullptr;
    std::optional<QCoro::Task<>> m_caching;
    std::optional<QCoro::Task<>> m_resolving;
};
