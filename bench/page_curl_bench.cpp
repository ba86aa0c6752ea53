// One page-curl frame of a 700 × 1000 page at t 0.3, 1.0 and 1.7, at pixel ratio 1 and 2, next to its floor
// measured in the same run: a plain QPainter::drawImage of the same page into the same target. The summary prints
// each frame as a ratio to that floor (target: at most 12, about 60 frames a second with room to spare). Figures
// are the painting thread's CPU time, since the machine may be shared; the painter draws large meshes in bands on
// other cores as well, so the process's CPU time per frame is printed beside it.
#include "app/widgets/reader/curl_painter.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kPage(700, 1000);
constexpr double kProgresses[] = {0.3, 1.0, 1.7};
constexpr QRgb kPaper = 0xFFFCF9F2;

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A page of text lines on paper, captured at the ratio.
QImage page(double ratio, int number)
{
    QImage image(qRound(kPage.width() * ratio), qRound(kPage.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(kPaper));
    QPainter painter(&image);
    painter.setPen(QColor::fromRgba(0xFF1F2937));
    QFont font;
    font.setPixelSize(18);
    painter.setFont(font);
    const QString line = u"Күз ерте түсті. Ауылдың шетіндегі қайыңдар сарғайып, жел жапырақтарын төкті."_s;
    for (int y = 60; y < kPage.height() - 60; y += 30)
        painter.drawText(QPointF(48, y), QString::number(number) + u' ' + line);
    return image;
}

QImage target(double ratio)
{
    QImage image(qRound(kPage.width() * ratio), qRound(kPage.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor::fromRgba(kPaper));
    return image;
}

// Seconds per frame by case: "drawImage@2", "curl 1.0@2"; of the painting thread, and of the whole process.
std::map<std::string, double> &figures()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

std::map<std::string, double> &processFigures()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

std::string key(const char *what, double ratio)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s@%g", what, ratio);
    return text;
}

template<typename Paint>
void measure(benchmark::State &state, const std::string &name, Paint paint)
{
    paint(); // warm caches, lazily built tables and the band threads
    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        paint();
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double seconds = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start) / frames;
    const double processSeconds = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / frames;
    figures()[name] = seconds;
    processFigures()[name] = processSeconds;
    state.counters["cpu ms"] = seconds * 1e3;
    state.counters["process cpu ms"] = processSeconds * 1e3;
}

void BM_DrawImageFloor(benchmark::State &state)
{
    const double ratio = double(state.range(0));
    const QImage front = page(ratio, 1);
    QImage into = target(ratio);
    measure(state, key("drawImage", ratio), [&] {
        QPainter painter(&into);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kPage)), front);
    });
}

void BM_CurlFrame(benchmark::State &state)
{
    const double ratio = double(state.range(0));
    const double progress = kProgresses[state.range(1)];
    // The page seen through the sheet is captured at a reduced ratio, as the page-turn view captures it.
    const CurlPainter curl({.front = page(ratio, 1),
        .back = page(std::min(ratio, 1.25), 2),
        .progress = progress,
        .angle = 0.1,
        .rightToLeft = false,
        .paper = kPaper,
        .shadow = 0x29000000,
        .pixelRatio = ratio});
    QImage into = target(ratio);
    char what[32];
    std::snprintf(what, sizeof what, "curl %.1f", progress);
    measure(state, key(what, ratio), [&] {
        QPainter painter(&into);
        curl.paint(painter, QSizeF(kPage));
    });
}

BENCHMARK(BM_DrawImageFloor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlFrame)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the page's text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const double ratio : {1.0, 2.0}) {
        const auto floor = figures().find(key("drawImage", ratio));
        if (floor == figures().end() || floor->second <= 0)
            continue;
        for (const double progress : kProgresses) {
            char what[32];
            std::snprintf(what, sizeof what, "curl %.1f", progress);
            const auto frame = figures().find(key(what, ratio));
            if (frame == figures().end())
                continue;
            const double all = processFigures()[frame->first];
            std::printf("700 x 1000 page at ratio %g, t %.1f: curl %.2f ms of the painting thread's CPU (%.2f ms on "
                        "all threads), drawImage %.2f ms: %.2f times (target: at most 12)\n",
                ratio, progress, frame->second * 1e3, all * 1e3, floor->second * 1e3, frame->second / floor->second);
        }
    }
    return 0;
}
