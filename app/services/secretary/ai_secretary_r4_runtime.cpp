/*
 * Cleans a transcript with a fixed chain of patterns and shortens it by picking evenly spaced
 * sentences. The summary works on the cleanup's output and splits it after sentence marks. The
 * order inside the cleanup matters: removed fillers leave spaces and stray marks that later steps
 * tidy, and capitals come once the leading marks are gone. The patterns and the filler list are
 * function-local statics, built on first use and only read afterwards.
 */
#include "app/services/secretary/ai_secretary_r4_runtime.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A literal for a Unicode pattern: its syntax characters escaped (a Unicode pattern refuses any other escape).
QString escapeForPattern(const QString &literal)
{
    static const QString syntax = u"^$\\.*+?()[]{}|/"_s;
    QString escaped;
    for (const QChar c : literal) {
        if (syntax.contains(c))
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// One pattern per filler, in the fillers' order: the filler as a whole word with the separators after it.
std::vector<EcmaRegex> fillerPatterns(const QStringList &fillers)
{
    std::vector<EcmaRegex> patterns;
    // Letter lookarounds replace \b, which in ECMAScript knows only ASCII word characters. They
    // take "ну" out of "ну, барайық" together with its comma, but leave "нужно" whole.
    for (const QString &filler : fillers)
        patterns.emplace_back(u"(?<!\\p{L})"_s + escapeForPattern(filler) + u"(?!\\p{L})[,،;؛:\\s-]*"_s, u"giu");
    return patterns;
}

QString upperFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A letter outside the basic plane takes two UTF-16 units; upper-casing just the first would
    // split the pair.
    const qsizetype width = text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(width).toUpper() + text.mid(width);
}

} // namespace

AiSecretaryR4Runtime::~AiSecretaryR4Runtime() = default;

const QStringList &AiSecretaryR4Runtime::allFillers()
{
    static const QStringList fillers = [] {
        const QStringList expressions {u"в общем"_s, u"то есть"_s, u"как бы"_s, u"сонымен"_s, u"қысқасы"_s, u"значит"_s,
            u"короче"_s, u"негізі"_s, u"демек"_s, u"жалпы"_s, u"мынау"_s, u"анау"_s, u"енді"_s, u"яғни"_s, u"типа"_s,
            u"м-м"_s, u"эээ"_s, u"мм"_s, u"ээ"_s, u"ну"_s};
        QStringList all = expressions;
        for (const QString &expression : expressions) {
            const QString zaze = Kz2ZazeService::kz2zaze(expression);
            if (!all.contains(zaze))
                all << zaze;
        }
        // An empty filler would give a pattern that matches wherever no letter is adjacent and
        // swallows separators there.
        all.removeIf([](const QString &filler) { return contentText::isBlank(filler); });
        // A longer filler goes before a shorter one that it holds.
        std::stable_sort(
            all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return all;
    }();
    return fillers;
}

QString AiSecretaryR4Runtime::defaultCleanupTranscript(const QString &text)
{
    // The match ignores case and $1 keeps the first spelling: "Мен мен" becomes "Мен". The
    // lookahead after \1 keeps "ал алма" from folding, as the second word only begins with the
    // first.
    static const EcmaRegex repeatedWord(u"(?<!\\p{L})([\\p{L}\\p{N}]+)(?:\\s+\\1(?!\\p{L}))+", u"giu");
    static const EcmaRegex blanks(u"[ \\t]+", u"g");
    static const EcmaRegex spaceBeforeMark(u"\\s+([,،.;؛:!؟?])", u"g");
    static const EcmaRegex markRun(u"([,،.;؛:!؟?]){2,}", u"g");
    static const EcmaRegex leadingMarks(u"^[,،.;؛:!؟?\\-\\s]+");
    static const EcmaRegex sentenceStart(u"([.!؟?]\\s+)(\\p{Ll})", u"gu");
    static const EcmaRegex finalMark(u"[.!؟?…]$");
    static const std::vector<EcmaRegex> fillers = fillerPatterns(allFillers());

    QString cleaned = contentText::trimmed(text);
    if (cleaned.isEmpty())
        return {};
    // A space, not nothing, takes the filler's place, so the words on both sides do not join.
    for (const EcmaRegex &filler : fillers)
        cleaned = filler.replaceAll(cleaned, u" ");
    // Repeats are folded until a pass changes nothing.
    for (QString previous; previous != cleaned;) {
        previous = cleaned;
        cleaned = repeatedWord.replaceAll(cleaned, u"$1");
    }
    cleaned = blanks.replaceAll(cleaned, u" ");
    // Must come before the run pattern, which sees only adjacent marks: ", ." first becomes ",.".
    // A repeated group keeps its last match, so $1 then leaves ".".
    cleaned = spaceBeforeMark.replaceAll(cleaned, u"$1");
    cleaned = markRun.replaceAll(cleaned, u"$1");
    // Clears what an opening filler left behind. "ну..." has become "." by now and ends up empty,
    // hence the second empty check.
    cleaned = contentText::trimmed(leadingMarks.replace(cleaned, u""));
    if (cleaned.isEmpty())
        return {};
    // The start of the text follows no mark, so the sentence pattern below would miss it.
    cleaned = upperFirst(cleaned);
    cleaned = sentenceStart.replaceAll(
        cleaned, [](const EcmaRegex::Match &match) { return match.captured(1) + match.captured(2).toUpper(); });
    if (!finalMark.test(cleaned))
        cleaned += u'.';
    return cleaned;
}

QString AiSecretaryR4Runtime::defaultSummarizeTranscript(const QString &text)
{
    static const EcmaRegex sentenceBreak(u"(?<=[.!؟?…])\\s+", u"g");
    const QString cleaned = defaultCleanupTranscript(text);
    if (cleaned.isEmpty())
        return {};
    QStringList sentences;
    for (const QString &part : sentenceBreak.split(cleaned)) {
        const QString sentence = contentText::trimmed(part);
        if (!sentence.isEmpty())
            sentences << sentence;
    }
    const qsizetype n = sentences.size();
    // The steps below rely on at least three sentences: then keep is 2 or more, so keep - 1 is not
    // zero, and the clamp range 1 to n - 2 is not empty.
    if (n < 3)
        return cleaned;
    // Half the sentences, rounded up, but no more than five: 3 gives 2, 7 gives 4, 20 gives 5.
    const qsizetype keep = std::clamp<qsizetype>((n + 1) / 2, 1, 5);
    QStringList kept {sentences.first()};
    // Fills the places between the first and the last sentence. For n = 8, keep is 4 and the step
    // 7/3, so i = 1 and 2 land on 2.33 and 4.67, and sentences 0, 2, 5 and 7 are kept.
    for (qsizetype i = 1; i <= keep - 2; ++i) {
        // std::round takes halves away from zero.
        const auto at = qsizetype(std::round(double(n - 1) / double(keep - 1) * double(i)));
        const QString &sentence = sentences[std::clamp<qsizetype>(at, 1, n - 2)];
        // Compared by text, so a sentence spoken twice appears once and the summary may be shorter
        // than keep.
        if (!kept.contains(sentence))
            kept << sentence;
    }
    if (!kept.contains(sentences.last()))
        kept << sentences.last();
    return kept.join(u' ');
}
