// Preparing a reference image of the AI hub: a 4000 × 3000 photo-like JPEG decoded, scaled with the cubic filter
// to 720 × 540 and encoded at quality 86, next to its peer, ImageMagick's
// `convert -filter Catrom -resize 720x720 -quality 86` on the same bytes in the same run. Goal: at most twice the
// peer's time.
#include "app/services/ai_hub/ai_reference_image.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

const QByteArray &photoJpeg()
{
    // Made at the first call and then shared, so both benchmarks work on the same bytes and
    // neither times the drawing.
    static const QByteArray bytes = [] {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, QColor(0x2F, 0x65, 0x4B));
        gradient.setColorAt(0.5, QColor(0xF2, 0xC1, 0x4E));
        gradient.setColorAt(1, QColor(0x3A, 0x6E, 0xA5));
        painter.fillRect(picture.rect(), gradient);
        QFont font = painter.font();
        font.setPixelSize(64);
        painter.setFont(font);
        // The baselines run from 100 to 100 + 39 * 72 = 2908, inside the height of 3000. The
        // letters add sharp edges that the gradient lacks.
        for (int i = 0; i < 40; ++i)
            painter.drawText(80, 100 + i * 72, QStringLiteral("Алатау баурайындағы көктем, %1-сурет").arg(i));
        // Finishes the drawing before save reads the picture.
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 90);
        return encoded;
    }();
    return bytes;
}

void BM_PrepareReferenceImage(benchmark::State &state)
{
    // Fetched ahead of the loop, which keeps the building of the picture out of the measured time.
    const QByteArray &bytes = photoJpeg();
    qsizetype size = 0;
    for (auto _ : state) {
        const AiImageSourceAsset asset = aiReferenceImage::prepare(QStringLiteral("photo.jpg"), bytes);
        size = asset.bytes.size();
        // Keeps the compiler from treating the result as unused and dropping work.
        benchmark::DoNotOptimize(asset.bytes.constData());
    }
    // The output size of the last pass, under the same counter name as the peer's, so that times
    // can be read next to the size of what was written.
    state.counters["jpeg_bytes"] = double(size);
}
BENCHMARK(BM_PrepareReferenceImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvertPeer(benchmark::State &state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        // SkipWithError only marks the run as failed, so the function has to return by itself.
        state.SkipWithError("ImageMagick's convert is not installed: no peer to compare with");
        return;
    }
    const QByteArray &bytes = photoJpeg();
    qsizetype size = 0;
    for (auto _ : state) {
        // A new process for each pass: the peer's time includes its start and the transfer through
        // both pipes.
        QProcess process;
        process.start(convert,
            {QStringLiteral("jpg:-"), QStringLiteral("-filter"), QStringLiteral("Catrom"), QStringLiteral("-resize"),
                QStringLiteral("720x720"), QStringLiteral("-quality"), QStringLiteral("86"), QStringLiteral("jpg:-")});
        process.write(bytes);
        // Marks the end of the input. Without it convert would go on waiting for data, and the
        // wait below, which has no timeout, would not end.
        process.closeWriteChannel();
        process.waitForFinished(-1);
        size = process.readAllStandardOutput().size();
    }
    state.counters["jpeg_bytes"] = double(size);
}
// Wall-clock time, because the peer works in a child process whose CPU time is not counted for
// this one; the benchmark above uses the same clock to stay comparable.
BENCHMARK(BM_ImageMagickConvertPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QGuiApplication, which picks its platform plugin while it is constructed;
    // offscreen needs no display. The application in turn must exist before photoJpeg draws text,
    // since Qt's fonts depend on it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
