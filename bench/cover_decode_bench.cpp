// Decoding a server cover for the shelf: a 1200 × 1800 JPEG decoded at the cover's width in device pixels (100
// logical pixels at ratio 2) next to its peer, the same bytes decoded at full size as a plain QImage load would.
// The decoded bytes per picture are the memory a shown cover holds in the picture cache.
#include "app/services/images/picture_source_loader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QByteArray &coverJpeg()
{
    static const QByteArray bytes = [] {
        QImage picture(1200, 1800, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 1200, 1800);
        gradient.setColorAt(0, QColor(0x2F, 0x65, 0x4B));
        gradient.setColorAt(1, QColor(0xE0, 0xC3, 0xFC));
        painter.fillRect(picture.rect(), gradient);
        for (int i = 0; i < 60; ++i)
            painter.drawText(60, 80 + i * 28, QStringLiteral("Абай жолы — роман-эпопея, %1-тарау").arg(i));
        painter.end();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 85);
        return encoded;
    }();
    return bytes;
}

void decodeAt(benchmark::State &state, int width)
{
    const QByteArray &bytes = coverJpeg();
    qsizetype decodedBytes = 0;
    for (auto _ : state) {
        const QImage image = PictureSourceLoader::decode(bytes, width);
        decodedBytes = image.sizeInBytes();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["decoded_bytes"] = double(decodedBytes);
}

void BM_CoverAtDisplayedWidth(benchmark::State &state)
{
    decodeAt(state, 200);
}
BENCHMARK(BM_CoverAtDisplayedWidth)->Unit(benchmark::kMillisecond);

void BM_CoverAtFullSize(benchmark::State &state)
{
    decodeAt(state, 0);
}
BENCHMARK(BM_CoverAtFullSize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
