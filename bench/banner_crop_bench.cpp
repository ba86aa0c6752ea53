// The banner cropper's crop of a 24-megapixel photo (6000 × 4000): decode, copy 4800 × 3000, scale into 1200 × 750,
// JPEG at quality 90, next to its peer, ImageMagick's `convert -crop -resize -quality 90` on the same file (run
// as a program, so its time includes starting it). The floor: the cropper takes at most 1.5 times the peer.
#include "app/widgets/media/banner_cropper_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Painted and encoded on the first call only, then kept for the whole run. The benchmarks call it
// before their timed loops, so making the photo is never part of a measured time.
const QByteArray &photoJpeg()
{
    static const QByteArray bytes = [] {
        QImage picture(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(0x6F, 0xA8, 0xDC));
        gradient.setColorAt(1, QColor(0x5B, 0x8C, 0x3A));
        painter.fillRect(picture.rect(), gradient);
        // The moduli keep the rectangles inside the picture: x is at most 5899, plus 90 wide gives
        // 5989 of 6000, and y at most 3899, plus 60 gives 3959 of 4000.
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 397) % 5900, (i * 211) % 3900, 90, 60, QColor::fromHsv((i * 37) % 360, 160, 200));
        // Painting has to end before the image is read for encoding.
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 92);
        return encoded;
    }();
    return bytes;
}

// The crop spans x 600 to 5400 and y 500 to 3500, inside the photo, and both sides shrink by 4
// (4800 / 1200, 3000 / 750), so the shape is kept.
const BannerCropState::CropPlan kPlan {QRect(600, 500, 4800, 3000), QSize(1200, 750), true};

void BM_CropperDecodeCropScaleEncode(benchmark::State &state)
{
    const QByteArray &bytes = photoJpeg();
    for (auto _ : state) {
        // Decoding stays inside the loop because convert also has to read the JPEG on each run.
        const QImage decoded = QImage::fromData(bytes, "JPEG");
        const QByteArray jpeg = BannerCropperDialog::cropToJpeg(decoded, kPlan, 90);
        benchmark::DoNotOptimize(jpeg.constData());
    }
}
BENCHMARK(BM_CropperDecodeCropScaleEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropperCropScaleEncodeOnly(benchmark::State &state)
{
    // Decoded once outside the loop, so the gap between this figure and the one above is the cost
    // of decoding.
    const QImage decoded = QImage::fromData(photoJpeg(), "JPEG");
    for (auto _ : state) {
        const QByteArray jpeg = BannerCropperDialog::cropToJpeg(decoded, kPlan, 90);
        benchmark::DoNotOptimize(jpeg.constData());
    }
}
BENCHMARK(BM_CropperCropScaleEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvertPeer(benchmark::State &state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("photo.jpg"));
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(photoJpeg());
    // Closing flushes the buffered bytes, which convert needs on disk before it opens the file.
    file.close();
    // The geometry repeats kPlan as width x height + left + top, so a change to either must be
    // made in both.
    const QStringList arguments {input, QStringLiteral("-crop"), QStringLiteral("4800x3000+600+500"),
        QStringLiteral("-resize"), QStringLiteral("1200x750"), QStringLiteral("-quality"), QStringLiteral("90"),
        folder.filePath(QStringLiteral("out.jpg"))};
    for (auto _ : state) {
        // Blocks until convert exits. A failed start or a crash gives a negative value, so this
        // test catches those as well as an error exit.
        if (QProcess::execute(convert, arguments) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}
// Wall time is needed here, as the work happens in a child process whose CPU time this process is
// not charged for.
BENCHMARK(BM_ImageMagickConvertPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
