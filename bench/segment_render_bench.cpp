// Text segments from content to laid-out lines, as a reader measures its pages: the 1 MB benchmark text cut into
// paragraph segments (bracket and asterisk markers in each, a heading every tenth, an inline callout every
// seventh), planned by the rich-text segment planner and laid out at 600 px without widgets. Its floor, measured
// in the same run, is a plain QTextLayout of the same paragraphs. The karaoke path rebuilds the whole view of one
// 2,000-character paragraph (plan, spans, widgets, layout) on every highlight change: it must stay well under a
// 16 ms frame.
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/rich_text/rich_text_layout.h"
#include "app/widgets/segments/rich_text_segment.h"
#include "app/widgets/segments/rich_text_segment_planner.h"

#include <QApplication>
#include <QFile>
#include <QTextLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

const QStringList &plainParagraphs()
{
    static const QStringList paragraphs = [] {
        QFile file(dataDir() + u"/kk-bench.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }();
    return paragraphs;
}

qint64 plainCharacters()
{
    qint64 total = 0;
    for (const QString &text : plainParagraphs())
        total += text.size();
    return total;
}

// A paragraph as content carries it: a bold pair, a term, an italic word, and now and then an inline callout or a
// heading line.
QString markedUp(const QString &plain, qsizetype position)
{
    QStringList words = plain.split(u' ');
    if (words.size() > 8) {
        words[1] = u"[B]"_s + words[1];
        words[3] += u"[/B]"_s;
        words[5] = u"[TERM]"_s + words[5] + u"[/TERM]"_s;
        words[7] = u'*' + words[7] + u'*';
        if (position % 7 == 3 && words.size() > 16) {
            words[12] = u"[TIP]"_s + words[12] + u' ' + words[13] + u"[/TIP]"_s;
            words.removeAt(13);
        }
    }
    const QString text = words.join(u' ');
    return position % 10 == 0 ? u"## "_s + text.left(80) : text;
}

const QList<Segment> &segments()
{
    static const QList<Segment> list = [] {
        QList<Segment> out;
        const QStringList &plain = plainParagraphs();
        for (qsizetype i = 0; i < plain.size(); ++i)
            out += Segment({.type = u"paragraph"_s, .index = i, .text = markedUp(plain[i], i)});
        return out;
    }();
    return list;
}

RichTextSegmentOptions readerOptions()
{
    RichTextSegmentOptions options;
    options.render.settings = {.fontSize = 18, .lineHeight = 1.6, .textColor = QColor::fromRgba(0xFF1F2937)};
    return options;
}

const TextStyle kDefaults {.color = QColor::fromRgba(0xFF1F2937), .fontSize = 18, .fontFamily = u"Noto Sans"_s};

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Figures {
    double segmentSeconds = 0;
    double plainSeconds = 0;
    double karaokeSeconds = 0;
};

Figures &figures()
{
    static Figures value;
    return value;
}

bool haveText(benchmark::State &state)
{
    if (!plainParagraphs().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

template<typename Run>
double timed(benchmark::State &state, Run run)
{
    run(); // warms the font caches
    const double start = threadSeconds();
    for (auto _ : state)
        run();
    return (threadSeconds() - start) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_PlainLayoutFloor(benchmark::State &state)
{
    if (!haveText(state))
        return;
    figures().plainSeconds = timed(state, [] {
        for (const QString &text : plainParagraphs()) {
            QTextLayout layout(text);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(600);
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(height);
        }
    });
    state.counters["chars/s"] = plainCharacters() / figures().plainSeconds;
}

void BM_SegmentLayout(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const RichTextSegmentOptions options = readerOptions();
    figures().segmentSeconds = timed(state, [&options] {
        for (const Segment &segment : segments()) {
            const RichTextSegmentPlan plan = RichTextSegmentPlanner(segment, options).plan();
            RichTextLayout::Options layoutOptions;
            layoutOptions.align = plan.align;
            layoutOptions.direction = plan.direction;
            const bool heading = plan.kind == RichTextSegmentPlan::Kind::Heading;
            RichTextLayout layout(
                plan.spans, kDefaults.merge(heading ? plan.heading.style : plan.baseStyle), layoutOptions);
            layout.layout(600);
            benchmark::DoNotOptimize(layout.size());
        }
    });
    state.counters["chars/s"] = plainCharacters() / figures().segmentSeconds;
}

// The planning share of the above: decisions, marker parsing and span building, no layout.
void BM_SegmentPlanOnly(benchmark::State &state)
{
    if (!haveText(state))
        return;
    const RichTextSegmentOptions options = readerOptions();
    const double seconds = timed(state, [&options] {
        for (const Segment &segment : segments())
            benchmark::DoNotOptimize(RichTextSegmentPlanner(segment, options).plan());
    });
    state.counters["chars/s"] = plainCharacters() / seconds;
}

// The read-aloud highlighter's work stands in as a restyle of the first run, as the real one restyles the chunk.
QList<InlineSpan> fakeKaraoke(const QColor &, const TextStyle &, bool, const ZelmoraTtsKaraokeState &,
    const QList<InlineSpan> &spans, const SegmentRenderOptions::TextTransform &)
{
    QList<InlineSpan> out = spans;
    if (!out.isEmpty()) {
        TextStyle highlighted = out.first().style.value_or(TextStyle {});
        highlighted.backgroundColor = QColor::fromRgba(0x6633AAFF);
        out.first().style = highlighted;
    }
    return out;
}

void BM_KaraokeRebuild(benchmark::State &state)
{
    if (!haveText(state))
        return;
    QString text;
    for (const QString &paragraph : plainParagraphs()) {
        text += paragraph + u' ';
        if (text.size() >= 2000)
            break;
    }
    text = markedUp(text.left(2000), 3);
    RichTextSegmentOptions options = readerOptions();
    options.applyKaraokeSpans = fakeKaraoke;
    int chunk = 0;
    figures().karaokeSeconds = timed(state, [&] {
        ZelmoraTtsKaraokeState state;
        state.chunkIndex = chunk++ % 8;
        state.chunkCount = 8;
        options.karaokeState = state;
        RichTextSegment view(Segment({.type = u"paragraph"_s, .text = text}), options);
        benchmark::DoNotOptimize(view.paragraph()->heightForWidth(600));
    });
    state.counters["ms"] = figures().karaokeSeconds * 1000;
}

BENCHMARK(BM_PlainLayoutFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SegmentLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SegmentPlanOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KaraokeRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    if (f.segmentSeconds > 0 && f.plainSeconds > 0) {
        const double characters = double(plainCharacters());
        std::printf("segments: %.0f chars/s, plain QTextLayout: %.0f chars/s, ratio %.2f (segments take %.2fx the "
                    "floor's time)\n",
            characters / f.segmentSeconds, characters / f.plainSeconds, f.plainSeconds / f.segmentSeconds,
            f.segmentSeconds / f.plainSeconds);
    }
    if (f.karaokeSeconds > 0)
        std::printf(
            "karaoke rebuild of a 2,000-character paragraph: %.2f ms (frame: 16 ms)\n", f.karaokeSeconds * 1000);
    return 0;
}
