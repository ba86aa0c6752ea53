#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The picture files of one open book as the in-book picture view needs them; the book's ImageDownloader
// implements them, tests fake them.
class BookImageFiles {
public:
    virtual ~BookImageFiles() = default;

    // True when a valid copy of the picture is in the book's images folder.
    virtual QCoro::Task<bool> isImageDownloaded(QString source) = 0;
    // Where that copy is (or will be) kept.
    virtual QString getLocalImagePath(const QString &source) = 0;
    // The local file, fetched first when needed; throws when no address gives a valid picture.
    virtual QCoro::Task<QString> downloadImage(QString source) = 0;
    // Whether the picture server answers for the source; files that fetch nothing have nothing to ask.
    virtual QCoro::Task<bool> probeImageUrl(QString source)
    {
        static_cast<void>(source);
        co_return true;
    }
};
