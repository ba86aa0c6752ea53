// The article PDF export of a 40-screen article (a 400-pixel column of 32,000 rows, paragraphs of the 1 MB
// benchmark text) at pixel ratio 2: the column rendered region by region into A4 pages as vectors, against its
// floor, the same pages rendered as plain images and placed on the pages. Each run prints its time, its size and
// the peak resident memory it added, and the bytes one stitched bitmap of the whole article would take.
// ZELMORA_ARTICLE_PDF_OUT names a file to keep the vector PDF in, for a look.
#include "app/widgets/articles/article_content_export.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 400;
constexpr int kScreen = 800;
constexpr int kScreens = 40;
constexpr qreal kRatio = 2;

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

QStringList paragraphs()
{
    QFile file(dataDir() + u"/kk-bench.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(400000)).split(u'\n', Qt::SkipEmptyParts);
}

// Labels of the benchmark text until the column is 40 screens tall.
QWidget &column()
{
    static QWidget *made = [] {
        auto *widget = new QWidget;
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(16, 16, 16, 96);
        const QStringList texts = paragraphs();
        int height = 0;
        for (qsizetype i = 0; i < texts.size() && height < kScreens * kScreen; ++i) {
            auto *label = new QLabel(texts[i], widget);
            label->setWordWrap(true);
            label->setFont(QFont(u"Noto Sans"_s, 13));
            layout->addWidget(label);
            height = layout->totalHeightForWidth(kWidth);
        }
        widget->resize(kWidth, std::min(height, kScreens * kScreen));
        layout->activate();
        return widget;
    }();
    return *made;
}

void resetPeakResident()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

double residentMiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The floor: each page's rows rendered into a picture, and the picture drawn over the page.
QByteArray imagePagesPdf(QWidget &widget, qreal ratio)
{
    const int total = ArticleContentExport::totalRows(widget, ratio);
    const int slice = ArticleContentExport::pageSliceRows(widget, ratio);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(144);
    QPainter painter(&writer);
    for (int y = 0; y < total; y += slice) {
        if (y > 0)
            writer.newPage();
        const int rows = std::min(slice, total - y);
        const QImage page = ArticleContentExport::renderRows(widget, ratio, y, rows);
        const qreal scale = writer.width() / qreal(page.width());
        painter.drawImage(QRectF(0, 0, writer.width(), page.height() * scale), page);
    }
    painter.end();
    return bytes;
}

struct Run {
    double ms = 0;
    double bytes = 0;
    double peakGrowthMiB = 0;
};
Run vectorRun;
Run imageRun;

template<typename Make>
void measure(benchmark::State &state, Run &run, Make make)
{
    QWidget &widget = column();
    make(widget); // warms the font caches
    const double before = residentMiB("VmRSS:");
    resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    for (auto _ : state) {
        bytes = make(widget);
        benchmark::DoNotOptimize(bytes.size());
    }
    run.ms = timer.elapsed() / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    run.bytes = bytes.size();
    run.peakGrowthMiB = residentMiB("VmHWM:") - before;
    state.counters["pages"] = std::ceil(
        double(ArticleContentExport::totalRows(widget, kRatio)) / ArticleContentExport::pageSliceRows(widget, kRatio));
    state.counters["MiB"] = run.bytes / 1048576.0;
    state.counters["peakGrowthMiB"] = run.peakGrowthMiB;
}

void BM_VectorPdf(benchmark::State &state)
{
    measure(state, vectorRun, [](QWidget &widget) { return ArticleContentExport::renderPdf(widget, kRatio); });
}

void BM_ImagePagesFloor(benchmark::State &state)
{
    measure(state, imageRun, [](QWidget &widget) { return imagePagesPdf(widget, kRatio); });
}

BENCHMARK(BM_VectorPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImagePagesFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (paragraphs().isEmpty())
        std::printf("missing %s/kk-bench.txt: nothing to measure\n", qPrintable(dataDir()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QWidget &widget = column();
    const double rows = ArticleContentExport::totalRows(widget, kRatio);
    std::printf("column %d x %d logical pixels (%.1f screens of %d) at ratio %.0f: %.0f rows\n", widget.width(),
        widget.height(), widget.height() / double(kScreen), kScreen, kRatio, rows);
    std::printf("vector pages: %.0f ms, %.2f MiB, peak +%.1f MiB\n", vectorRun.ms, vectorRun.bytes / 1048576.0,
        vectorRun.peakGrowthMiB);
    std::printf("image pages (floor): %.0f ms, %.2f MiB, peak +%.1f MiB\n", imageRun.ms, imageRun.bytes / 1048576.0,
        imageRun.peakGrowthMiB);
    std::printf("one stitched RGB bitmap of the article would take %.1f MiB (at ratio 3: %.1f MiB)\n",
        widget.width() * kRatio * rows * 3 / 1048576.0,
        widget.width() * 3.0 * std::ceil(widget.height() * 3.0) * 3 / 1048576.0);
    const QString keep = qEnvironmentVariable("ZELMORA_ARTICLE_PDF_OUT");
    if (!keep.isEmpty()) {
        QFile out(keep);
        if (out.open(QIODevice::WriteOnly))
            out.write(ArticleContentExport::renderPdf(widget, kRatio));
    }
    return 0;
}
