// Cost of restyling the spoken segment on every published read-aloud progress step: applyKaraokeSpans on a
// 5,000-character segment of 40 chunks with the last chunk active, next to its floor, one pass that extracts
// and lower-cases the same visible text. Goal: at most 5x the floor and under 1 ms a call.
#include "app/models/read_aloud/tts_karaoke_highlighter.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Fixture {
    QList<InlineSpan> spans;
    ZelmoraTtsKaraokeState state;
};

const Fixture &fixture()
{
    static const Fixture built = [] {
        const QStringList words {u"Қазақ"_s, u"тілі"_s, u"«бай»"_s, u"әдебиет,"_s, u"өлең"_s, u"жыр"_s, u"ұлттық"_s,
            u"мұра"_s, u"кітап"_s, u"оқу—"_s, u"бала"_s, u"дала"_s};
        Fixture f;
        QString text;
        for (int chunk = 0; chunk < 40; ++chunk) {
            QString sentence;
            for (int w = 0; sentence.size() < 118; ++w)
                sentence += words.at((chunk * 7 + w) % words.size()) + u' ';
            sentence = sentence.trimmed() + u". "_s;
            text += sentence;
            // The front end adds and drops punctuation; the chunk is still found exactly once normalised.
            f.state.chunks.append(sentence.trimmed().remove(u'«').remove(u'»'));
        }
        text.truncate(5000);
        TextStyle bold;
        bold.fontWeight = 700;
        for (int i = 0; i < text.size(); i += 250)
            f.spans.append(i % 500 == 0 ? InlineSpan::plain(text.mid(i, 250))
                                        : InlineSpan::group({InlineSpan::plain(text.mid(i, 250))}, bold));
        f.state.chunkCount = 40;
        f.state.chunkIndex = 39;
        f.state.progress = 0.6;
        return f;
    }();
    return built;
}

void BM_ApplyKaraokeSpans(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        QList<InlineSpan> out = TtsKaraokeHighlighter::applyKaraokeSpans(QColor(0xF8, 0xF3, 0xE6), TextStyle {}, false,
            f.state, f.spans, [](const QString &chunk) { return chunk; });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ApplyKaraokeSpans)->Unit(benchmark::kMicrosecond);

void BM_ExtractAndLowerFloor(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        QString lower = spanText(f.spans).toLower();
        benchmark::DoNotOptimize(lower);
    }
}
BENCHMARK(BM_ExtractAndLowerFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
