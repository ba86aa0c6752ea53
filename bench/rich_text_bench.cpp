// Rich text speed in characters per second, paragraph by paragraph as content is drawn: HTML fragments to
// styled spans, and styled spans laid out at a reading width. Each has its floor measured in the same run:
// the bare gumbo walk that only collects the fragment's text, and a QTextLayout of the same plain text.
#include "app/utils/html/html_fragment_text.h"
#include "app/utils/html/html_rich_text_parser.h"
#include "app/widgets/rich_text/rich_text_layout.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTextLayout>
#include <benchmark/benchmark.h>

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

BENCHMARK(BM_FragmentTextFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLayoutFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts and text layout need one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
