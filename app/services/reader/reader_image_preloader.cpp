/*
 * Downloads a book's pictures that are not stored yet, one after another. preload narrows the
 * segments to pictures and awaits two batches in turn; for each picture downloadImageBatch takes
 * its source, asks whether it is already there and fetches it if not. The work goes through the
 * three functions of a Downloader, so it does not depend on BookImageFiles directly. A
 * std::exception from one picture is logged and the loop goes on. The Clock is held by reference
 * across the pauses, so it must outlive the task.
 */
#include "app/services/reader/reader_image_preloader.h"

#include "app/services/downloads/book_image_files.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_texts.h"
#include "app/utils/async/clock.h"

#include <QDebug>

ReaderImagePreloader::Downloader ReaderImagePreloader::over(std::shared_ptr<BookImageFiles> files)
{
    return Downloader {
        .testImageUrl = [files](QString source) { return files->probeImageUrl(std::move(source)); },
        .isImageDownloaded = [files](QString source) { return files->isImageDownloaded(std::move(source)); },
        .downloadImage = [files](QString source) { return files->downloadImage(std::move(source)); },
    };
}

std::optional<QString> ReaderImagePreloader::sourceOf(const Segment &segment)
{
    if (segment.url() && !segment.url()->isEmpty())
        return segment.url();
    // A url that is present but empty ends the search here; the image path is consulted only when
    // the segment has no url at all.
    if (segment.url())
        return std::nullopt; // an empty url names no picture
    std::optional<QString> path = segment.imagePath();
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

QList<Segment> ReaderImagePreloader::imageSegments(const QList<Segment> &segments)
{
    QList<Segment> images;
    for (const Segment &segment : segments) {
        // This tests presence, not content: a picture with an empty url passes, takes a place in
        // its batch and is skipped there by sourceOf.
        if (segment.isImage() && (segment.url() || segment.imagePath()))
            images.append(segment);
    }
    return images;
}

QCoro::Task<> ReaderImagePreloader::preload(Clock &clock, Downloader downloader, QList<Segment> segments)
{
    const QList<Segment> images = imageSegments(segments);
    if (images.isEmpty()) {
        QStringList types;
        // The explicit qsizetype lets the int 5 be compared with size(), and the bound keeps a
        // list shorter than five from being read past its end.
        for (int i = 0; i < std::min<qsizetype>(5, segments.size()); ++i)
            types.append(segments[i].type());
        qDebug().noquote() << "Reader: no pictures; first types:" << types.join(u", ");
        co_return;
    }
    // mid returns what there is when fewer than 20 remain. With 45 pictures this batch takes 0 to
    // 19 and the second one 20 to 44.
    QCoro::Task<> first = downloadImageBatch(clock, downloader, images.mid(0, kFirstBatch), true);
    co_await std::move(first);
    if (images.size() > kFirstBatch) {
        QCoro::Task<> rest = downloadImageBatch(clock, downloader, images.mid(kFirstBatch), false);
        co_await std::move(rest);
    }
}

QCoro::Task<> ReaderImagePreloader::probe(Downloader downloader, QString source)
{
    try {
        QCoro::Task<bool> testing = downloader.testImageUrl(source);
        if (!co_await std::move(testing))
            qDebug().noquote() << ReaderTexts::imageServerUnreachable;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Reader: picture probe failed:" << error.what();
    }
}

QCoro::Task<> ReaderImagePreloader::downloadImageBatch(
    Clock &clock, Downloader downloader, QList<Segment> batch, bool validateFirstUrl)
{
    if (validateFirstUrl && !batch.isEmpty()) {
        // The probe is started, not awaited, so the downloads do not depend on its answer. It
        // takes its source by value, since the coroutine can outlive this local.
        if (const std::optional<QString> source = sourceOf(batch.first()))
            GlobalErrorHandler::startGuarded(probe(downloader, *source));
    }
    for (const Segment &segment : batch) {
        const std::optional<QString> source = sourceOf(segment);
        // Skips the pause as well, because nothing was asked of the downloader.
        if (!source)
            continue;
        // One try covers both the check and the download, so a failure in either still reaches the
        // pause below.
        try {
            QCoro::Task<bool> checking = downloader.isImageDownloaded(*source);
            if (!co_await std::move(checking)) {
                QCoro::Task<QString> downloading = downloader.downloadImage(*source);
                co_await std::move(downloading);
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << "Reader: picture not fetched:" << error.what();
        }
        // Pictures that were already stored pause too, so a full first batch with 20 sources asks
        // for 20 times 80 ms, 1.6 seconds in all.
        QCoro::Task<> pausing = clock.delay(kPause);
        co_await std::move(pausing);
    }
}
