// Rich text speed in characters per second, paragraph by paragraph as content is drawn: HTML fragments to
// styled spans, and styled spans laid out at a reading width. Each has its floor measured in the same run:
// the bare gumbo walk that only collects the fragment's text, and a QTextLayout of the same plain text.
// Books have long paragraphs: one of 100 KB is sized both ways too (its unwrapped width, then its height at the
// reading width), right to left as Zaze text is, with the time and the peak heap of each; the summary line
// compares them (target: at most 3 times QTextLayout's).
#include "app/models/segments/html_rich_text_parser.h"
#include "app/utils/html/html_fragment_text.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/rich_text/rich_text_layout.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <malloc.h>

// Every heap block of the process is counted, so a benchmark can read the peak of what it allocated.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);
}

namespace heap {

std::atomic<qint64> inUse {0};
std::atomic<qint64> peak {0};

void *counted(void *block)
{
    if (block) {
        const qint64 now = inUse += qint64(malloc_usable_size(block));
        qint64 seen = peak.load(std::memory_order_relaxed);
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) { }
    }
    return block;
}

void release(void *block)
{
    if (block)
        inUse -= qint64(malloc_usable_size(block));
}

// The peak from here on is measured over what is in use now.
qint64 resetPeak()
{
    const qint64 now = inUse.load();
    peak = now;
    return now;
}

} // namespace heap

extern "C" {
void *malloc(size_t size) noexcept
{
    return heap::counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size) noexcept
{
    return heap::counted(__libc_calloc(count, size));
}

void *realloc(void *block, size_t size) noexcept
{
    heap::release(block);
    void *moved = __libc_realloc(block, size);
    if (!moved && size != 0 && block)
        return heap::counted(block); // refused: the old block stays
    return heap::counted(moved);
}

void free(void *block) noexcept
{
    heap::release(block);
    __libc_free(block);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    return heap::counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return heap::counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, size_t alignment, size_t size) noexcept
{
    void *block = heap::counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}
}

using namespace Qt::StringLiterals;

namespace {

QString dataDir()
{
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

const QStringList &kazakhParagraphs()
{
    static const QStringList paragraphs = [] {
        QFile file(dataDir() + u"/kk-bench.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() > 400)
            lines.resize(400); // enough paragraphs for a stable figure, few enough for a quick run
        return lines;
    }();
    return paragraphs;
}

// Each paragraph as the content carries it: a p element with a strong word, a marker pair and an inline style.
const QStringList &htmlParagraphs()
{
    static const QStringList fragments = [] {
        QStringList out;
        for (const QString &line : kazakhParagraphs()) {
            QStringList words = line.split(u' ');
            if (words.size() > 3) {
                words[0] = u"<strong>"_s + words[0] + u"</strong>"_s;
                words[1] = u"[B]"_s + words[1] + u"[/B]"_s;
                words[2] = u"<span style=\"color:#2a6; font-size: 12pt\">"_s + words[2] + u"</span>"_s;
            }
            out << u"<p>"_s + words.join(u' ') + u"</p>"_s;
        }
        return out;
    }();
    return fragments;
}

// The text's lines joined into one paragraph of 100 KB of UTF-8 (less a character cut in two).
const QString &longParagraph()
{
    static const QString paragraph = [] {
        QFile file(dataDir() + u"/kk-bench.txt"_s);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QString text = QString::fromUtf8(file.read(100 * 1024).replace('\n', ' '));
        if (text.endsWith(QChar::ReplacementCharacter))
            text.chop(1);
        return text;
    }();
    return paragraph;
}

// The long paragraph as content carries it: every twelfth word strong, bracket-bold, styled or underlined in turn.
const QString &longHtmlParagraph()
{
    static const QString html = [] {
        QStringList words = longParagraph().split(u' ');
        for (qsizetype i = 0; i < words.size(); i += 12) {
            switch ((i / 12) % 4) {
            case 0:
                words[i] = u"<strong>"_s + words[i] + u"</strong>"_s;
                break;
            case 1:
                words[i] = u"[B]"_s + words[i] + u"[/B]"_s;
                break;
            case 2:
                words[i] = u"<span style=\"color:#2a6; font-size: 12pt\">"_s + words[i] + u"</span>"_s;
                break;
            default:
                words[i] = u"<u>"_s + words[i] + u"</u>"_s;
                break;
            }
        }
        return u"<p>"_s + words.join(u' ') + u"</p>"_s;
    }();
    return html;
}

struct LongParagraphFigures {
    double richSeconds = 0;
    double plainSeconds = 0;
    qint64 richPeak = 0;
    qint64 plainPeak = 0;
};

LongParagraphFigures &longFigures()
{
    static LongParagraphFigures figures;
    return figures;
}

const TextStyle kBase {.color = QColor::fromRgba(0xFF1F2937),
    .fontSize = 18,
    .letterSpacing = 0.3,
    .height = 1.5,
    .fontFamily = u"Noto Sans"_s};

bool haveKazakhText(benchmark::State &state)
{
    if (!kazakhParagraphs().isEmpty())
        return true;
    static const std::string message = "missing " + dataDir().toStdString() + "/kk-bench.txt";
    state.SkipWithError(message.c_str());
    return false;
}

void reportRate(benchmark::State &state, const QStringList &texts)
{
    qint64 total = 0;
    for (const QString &text : texts)
        total += text.size();
    state.counters["chars/s"]
        = benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FragmentTextFloor(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    for (auto _ : state) {
        for (const QString &html : htmlParagraphs())
            benchmark::DoNotOptimize(htmlFragmentText(html));
    }
    reportRate(state, htmlParagraphs());
}

void BM_ParseHtml(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    for (auto _ : state) {
        for (const QString &html : htmlParagraphs())
            benchmark::DoNotOptimize(HtmlRichTextParser::parseHtml(html, kBase));
    }
    reportRate(state, htmlParagraphs());
}

void BM_PlainLayoutFloor(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    for (auto _ : state) {
        for (const QString &text : kazakhParagraphs()) {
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
    }
    reportRate(state, kazakhParagraphs());
}

void BM_RichLayout(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    QList<QList<InlineSpan>> parsed;
    for (const QString &html : htmlParagraphs())
        parsed << HtmlRichTextParser::parseHtml(html, kBase);
    RichTextLayout::Options options;
    options.align = TextAlign::Justify;
    for (auto _ : state) {
        for (const QList<InlineSpan> &spans : std::as_const(parsed)) {
            RichTextLayout layout(spans, kBase, options);
            layout.layout(600);
            benchmark::DoNotOptimize(layout.size());
        }
    }
    reportRate(state, kazakhParagraphs());
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs `layOut` once to warm the font caches, then measures the peak heap of one more run over what was in use
// before it; the loop is timed as usual.
template<typename LayOut>
void measureLongParagraph(benchmark::State &state, LayOut layOut, double &seconds, qint64 &peak)
{
    layOut();
    const qint64 before = heap::resetPeak();
    layOut();
    peak = heap::peak.load() - before;
    // Thread CPU time: the machine may be shared, and wall time would count other programs' turns.
    const double start = threadSeconds();
    for (auto _ : state)
        layOut();
    seconds = (threadSeconds() - start) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak heap MB"] = double(peak) / (1024 * 1024);
    reportRate(state, {longParagraph()});
}

// QTextLayout answers the same two questions as the paragraph below: the width of the text unwrapped, and the
// height of its lines at the reading width. Each layout pass shapes the whole text again.
void BM_LongParagraphPlainLayoutFloor(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    auto layOut = [] {
        QTextLayout layout(longParagraph());
        QTextOption option(Qt::AlignRight | Qt::AlignAbsolute);
        option.setTextDirection(Qt::RightToLeft);
        auto pass = [&](QTextOption::WrapMode wrap, qreal width) {
            option.setWrapMode(wrap);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            layout.endLayout();
            return height;
        };
        pass(QTextOption::NoWrap, 1e6);
        benchmark::DoNotOptimize(layout.lineAt(0).naturalTextWidth());
        benchmark::DoNotOptimize(pass(QTextOption::WrapAtWordBoundaryOrAnywhere, 600));
    };
    measureLongParagraph(state, layOut, longFigures().plainSeconds, longFigures().plainPeak);
}

// The paragraph as a window's layout sizes it: its size hint, then its height at the reading width.
void BM_LongParagraphRichLayout(benchmark::State &state)
{
    if (!haveKazakhText(state))
        return;
    const QList<InlineSpan> spans = HtmlRichTextParser::parseHtml(longHtmlParagraph(), kBase);
    auto layOut = [&] {
        RichParagraph paragraph;
        paragraph.setSpans(spans, kBase);
        paragraph.setTextDirection(Qt::RightToLeft);
        benchmark::DoNotOptimize(paragraph.sizeHint());
        benchmark::DoNotOptimize(paragraph.heightForWidth(600));
    };
    measureLongParagraph(state, layOut, longFigures().richSeconds, longFigures().richPeak);
}

BENCHMARK(BM_FragmentTextFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayoutFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongParagraphPlainLayoutFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongParagraphRichLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts, text layout and the paragraph widget need one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const LongParagraphFigures &f = longFigures();
    if (f.richSeconds > 0 && f.plainSeconds > 0) {
        std::printf(
            "100 KB paragraph (%lld characters), right to left, unwrapped and at 600 px: rich layout %.1f ms of CPU "
            "and %.1f MB "
            "peak heap, QTextLayout %.1f ms and %.1f MB: %.2f times the time and %.2f times the memory (target: at "
            "most 3)\n",
            static_cast<long long>(longParagraph().size()), f.richSeconds * 1e3, double(f.richPeak) / (1024 * 1024),
            f.plainSeconds * 1e3, double(f.plainPeak) / (1024 * 1024), f.richSeconds / f.plainSeconds,
            double(f.richPeak) / double(std::max<qint64>(f.plainPeak, 1)));
    }
    return 0;
}
