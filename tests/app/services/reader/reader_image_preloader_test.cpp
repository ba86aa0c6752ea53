#include "app/services/reader/reader_image_preloader.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct PreloadLog {
    QStringList probes;
    QStringList downloads;
    QList<qint64> downloadTimesMs;
};

ReaderImagePreloader::Downloader loggingDownloader(FakeClock &clock, std::shared_ptr<PreloadLog> log)
{
    const qint64 startMs = clock.nowUtcMs();
    return {
        [log](QString source) -> QCoro::Task<bool> {
            log->probes.append(source);
            co_return false;
        },
        [](QString source) -> QCoro::Task<bool> { co_return source.startsWith(u"have"_s); },
        [log, &clock, startMs](QString source) -> QCoro::Task<QString> {
            log->downloads.append(source);
            log->downloadTimesMs.append(clock.nowUtcMs() - startMs);
            if (source == u"broken.png"_s)
                throw std::runtime_error("no picture");
            co_return source;
        },
    };
}

Segment pictureSegment(const QString &url)
{
    SegmentFields fields;
    fields.type = u"image"_s;
    fields.url = url;
    return Segment(fields);
}

} // namespace

TEST(ReaderImagePreloader, FetchesTwentyWithTheProbeThenTheRestEightyMillisecondsApart)
{
    FakeClock clock;
    auto log = std::make_shared<PreloadLog>();
    QList<Segment> segments {Segment(SegmentFields {})};
    for (int i = 0; i < 25; ++i)
        segments.append(pictureSegment(u"p%1.png"_s.arg(i)));
    runTask(clock, ReaderImagePreloader::preload(clock, loggingDownloader(clock, log), segments));
    EXPECT_EQ(log->probes, QStringList {u"p0.png"_s});
    ASSERT_EQ(log->downloads.size(), 25);
    EXPECT_EQ(log->downloads[20], u"p20.png"_s);
    EXPECT_EQ(log->downloadTimesMs[19], 19 * 80);
    EXPECT_EQ(log->downloadTimesMs[24], 24 * 80);
}

TEST(ReaderImagePreloader, SkipsWhatIsThereOrHasNoSourceAndGoesOnAfterAFailure)
{
    FakeClock clock;
    auto log = std::make_shared<PreloadLog>();
    const QList<Segment> batch {pictureSegment(u"broken.png"_s), pictureSegment(u""_s), pictureSegment(u"have.png"_s),
        pictureSegment(u"new.png"_s)};
    runTask(clock, ReaderImagePreloader::downloadImageBatch(clock, loggingDownloader(clock, log), batch));
    EXPECT_EQ(log->downloads, (QStringList {u"broken.png"_s, u"new.png"_s}));
    EXPECT_TRUE(log->probes.isEmpty());
    // The empty source takes no pause: broken, have and new each do.
    EXPECT_EQ(log->downloadTimesMs.last(), 160);
}

TEST(ReaderImagePreloader, ABookWithoutPicturesStartsNoDownload)
{
    FakeClock clock;
    auto log = std::make_shared<PreloadLog>();
    SegmentFields paragraph;
    paragraph.type = u"paragraph"_s;
    paragraph.text = u"мәтін"_s;
    runTask(clock, ReaderImagePreloader::preload(clock, loggingDownloader(clock, log), {Segment(paragraph)}));
    EXPECT_TRUE(log->downloads.isEmpty());
    EXPECT_TRUE(log->probes.isEmpty());
}
