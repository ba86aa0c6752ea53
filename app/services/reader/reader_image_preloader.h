#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class BookImageFiles;

// Fetches a book's pictures in the background once the reader has its segments: the first 20 with a probe of the
// picture server, then the rest, one at a time and 80 ms apart so that reading stays smooth.
class ReaderImagePreloader {
public:
    static constexpr int kFirstBatch = 20;
    static constexpr std::chrono::milliseconds kPause {80};

    // The operations of the book's ImageDownloader that preloading uses.
    struct Downloader {
        std::function<QCoro::Task<bool>(QString source)> testImageUrl;
        std::function<QCoro::Task<bool>(QString source)> isImageDownloaded;
        std::function<QCoro::Task<QString>(QString source)> downloadImage;
    };

    // The operations of the book's picture files, which they keep alive.
    static Downloader over(std::shared_ptr<BookImageFiles> files);

    // The picture's source: a non-empty url, else its image path; none for a segment without one.
    static std::optional<QString> sourceOf(const Segment &segment);
    // The image segments that name a source.
    static QList<Segment> imageSegments(const QList<Segment> &segments);

    // Both batches, one after the other; the caller does not wait for it.
    static QCoro::Task<> preload(Clock &clock, Downloader downloader, QList<Segment> segments);
    static QCoro::Task<> downloadImageBatch(
        Clock &clock, Downloader downloader, QList<Segment> batch, bool validateFirstUrl = false);

private:
    static QCoro::Task<> probe(Downloader downloader, QString source);
};
