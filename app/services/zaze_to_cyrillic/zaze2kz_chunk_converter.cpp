/*
 * Turns a chunk's runs of Zaze letters into Cyrillic words. Spans, entries, evaluation lengths,
 * candidate lists and casing scores sit in parallel arrays that share one index per word. An
 * evaluation length of zero means the cached reading stands without the network; the other words
 * are grouped into encoder windows, and each one's log-probability rows give its capital evidence
 * and, when its reading is open, its candidates. The bigram Viterbi then picks the readings if any
 * was open, the truecaser sets capitals, and the output interleaves the words with the untouched
 * text between them.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_chunk_converter.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_pre_normalizer.h"

#include <algorithm>
#include <vector>

namespace {
// Blank log-probability below which a frame counts as the first letter: e^-0.69 is about 0.50, so
// the blank holds less than half.
constexpr float kFirstFrameBlankLimit = -0.69f;
constexpr float kCapAllBlankLimit = -0.35f;
constexpr int kLowercaseFirst = 1;
constexpr int kUppercaseFirst = 43;
constexpr int kCaseLetterCount = 42;

struct SplitCompoundRule {
    const char16_t *first;
    const char16_t *secondPrefix;
    const char16_t *exception;
};

constexpr SplitCompoundRule kSplitCompoundRules[] = {
    {u"қонақ", u"үй", nullptr},
    {u"баспа", u"сөз", nullptr},
    {u"алғы", u"сөз", nullptr},
    {u"құпия", u"сөз", nullptr},
    {u"бұлшық", u"ет", nullptr},
    {u"түп", u"нұсқа", nullptr},
    {u"аяқ", u"киім", nullptr},
    {u"ел", u"орда", nullptr},
    {u"тал", u"түс", nullptr},
    {u"таң", u"сәрі", nullptr},
    {u"жас", u"өспірім", nullptr},
    {u"бүкіл", u"әлемдік", nullptr},
    {u"көп", u"міндетті", nullptr},
    {u"ұзақ", u"мерзімді", nullptr},
    {u"толық", u"метражды", nullptr},
    {u"екі", u"жүзді", u"екі жүз"},
};

bool isOpeningQuote(QChar c)
{
    return c == u'"' || c == u'\u00AB' || c == u'\u201C';
}

bool isDash(QChar c)
{
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

bool isSpace(QChar c)
{
    return Zaze2KzPreNormalizer::isWhitespace(c.unicode());
}

bool setsWordSeen(QChar c)
{
    const char16_t u = c.unicode();
    // The range test comes first because std::isalnum accepts only values that fit an unsigned
    // char, or EOF. Digits count as a word, so a word after "2024 " does not start a sentence.
    return (u < 0x80 && (std::isalnum(int(u)) != 0)) || (u >= 0x0400 && u <= 0x04FF);
}

// Characters that may stand before the first word of a sentence.
bool isSentenceOpener(QChar c)
{
    return isSpace(c) || c == u'"' || c == u'\'' || c == u'(' || c == u'-' || c == u'[' || c == u'\u00AB'
        || c == u'\u2013' || c == u'\u2014' || c == u'\u201C';
}

float maxOf(const float *row, int first, int count)
{
    return *std::max_element(row + first, row + first + count);
}
} // namespace

Zaze2KzChunkConverter::Zaze2KzChunkConverter(Parts parts)
    : m_parts(parts)
{
}

bool Zaze2KzChunkConverter::computeIsSentenceStart(
    QStringView chunk, qsizetype wordStart, bool wordSeenBefore, bool chunkStartsSentence)
{
    if (!wordSeenBefore) {
        // Nothing word-like came before, so the chunk's own position decides, and only sentence
        // openers may precede the word; a comma there rules out a start.
        if (!chunkStartsSentence)
            return false;
        return std::all_of(chunk.begin(), chunk.begin() + wordStart, isSentenceOpener);
    }
    bool dashPassed = false;
    for (qsizetype i = wordStart - 1; i >= 0; --i) {
        const QChar c = chunk[i];
        if (isSpace(c))
            continue;
        if (Zaze2KzPreNormalizer::isSentenceEnd(c))
            return true;
        if (isOpeningQuote(c)) {
            // A quotation opens a sentence only after a sentence end or a colon; with nothing but
            // spaces before the quote, the chunk's own flag decides.
            for (qsizetype j = i - 1; j >= 0; --j) {
                if (isSpace(chunk[j]))
                    continue;
                return Zaze2KzPreNormalizer::isSentenceEnd(chunk[j]) || chunk[j] == u':';
            }
            return chunkStartsSentence;
        }
        if (isDash(c)) {
            // A hyphen inside a compound, not a dash that opens a quoted line.
            if (i == wordStart - 1 && i > 0 && !isSpace(chunk[i - 1])
                && !Zaze2KzPreNormalizer::isSentenceEnd(chunk[i - 1]) && chunk[i - 1] != u':')
                return false;
            dashPassed = true;
            continue;
        }
        // A colon alone does not start a sentence, but a colon followed by a dash does: the word
        // in ": – word" is a start, in ": word" it is not.
        if (c == u':')
            return dashPassed;
        return false;
    }
    return false;
}

std::optional<QString> Zaze2KzChunkConverter::tryJoinSplitCompound(
    const QString &firstOutput, QStringView firstChosen, QStringView secondChosen)
{
    for (const SplitCompoundRule &rule : kSplitCompoundRules) {
        // The first word must match in full while the second may carry endings: "қонақ" and "үйге"
        // match the first rule and give "қонақүйге".
        if (firstChosen != QStringView(rule.first) || !secondChosen.startsWith(QStringView(rule.secondPrefix)))
            continue;
        if (rule.exception && firstChosen.toString() + u' ' + secondChosen.toString() == QStringView(rule.exception))
            continue;
        // The first part keeps the capitals already restored; the second is the chosen reading
        // without the truecaser's changes.
        return firstOutput + secondChosen.toString();
    }
    return std::nullopt;
}

Zaze2KzChunkConverter::CasingSignals Zaze2KzChunkConverter::computeNeuralCasingSignals(
    int evaluatedLength, bool wantsCapAll) const
{
    const int width = m_parts.model.outputSymbolCount;
    const float *rows = m_parts.encoder.logProbRows().data();
    const int frames = 2 * evaluatedLength;
    // The best capital minus the best small letter of one frame, so a positive value favours a
    // capital: -0.2 against -1.7 gives 1.5.
    const auto evidence = [&](int frame) {
        const float *row = rows + size_t(frame) * size_t(width);
        return maxOf(row, kUppercaseFirst, kCaseLetterCount) - maxOf(row, kLowercaseFirst, kCaseLetterCount);
    };
    int first = 0;
    // Looks for the first letter among the first three frames; when the blank holds about half or
    // more in all of them, frame 0 is used.
    for (int f = 0; f < std::min(frames, 3); ++f) {
        if (rows[size_t(f) * size_t(width)] < kFirstFrameBlankLimit) {
            first = f;
            break;
        }
    }
    const float capFirst = evidence(first);
    float capAll = Zaze2KzTruecaser::kNotComputed;
    if (wantsCapAll) {
        double sum = 0;
        int counted = 0;
        for (int f = first + 1; f < frames; ++f) {
            if (rows[size_t(f) * size_t(width)] > kCapAllBlankLimit)
                continue;
            sum += evidence(f);
            ++counted;
        }
        // The average is capped by the first letter's evidence: with 0.5 there and 2.0 on average,
        // the result is 0.5. If every later frame was skipped as mostly blank, the signal stays
        // not computed.
        if (counted > 0)
            capAll = std::min(capFirst, float(sum / counted));
    }
    return {capFirst, capAll};
}

void Zaze2KzChunkConverter::convertSentenceChunk(QStringView chunk, QString &out, bool chunkStartsSentence)
{
    if (std::none_of(
            chunk.begin(), chunk.end(), [](QChar c) { return Zaze2KzLetterRules::isZazeLetter(c.unicode()); })) {
        out.append(chunk);
        return;
    }
    std::vector<WordSpanInfo> spans;
    bool wordSeenBefore = false;
    for (qsizetype i = 0; i < chunk.size();) {
        if (!Zaze2KzLetterRules::isZazeLetter(chunk[i].unicode())) {
            wordSeenBefore = wordSeenBefore || setsWordSeen(chunk[i]);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < chunk.size() && Zaze2KzLetterRules::isZazeLetter(chunk[end].unicode()))
            ++end;
        spans.push_back({i, end - i, chunk.sliced(i, end - i).toString(),
            computeIsSentenceStart(chunk, i, wordSeenBefore, chunkStartsSentence), i >= 1 && chunk[i - 1] == u'-'});
        wordSeenBefore = true;
        i = end;
    }

    const size_t n = spans.size();
    std::vector<Zaze2KzWordEntries::Entry> entries(n);
    for (size_t k = 0; k < n; ++k)
        entries[k] = m_parts.wordEntries.getOrBuildWordEntry(spans[k].text);

    std::vector<int> evalLength(n, 0);
    bool ambiguous = false, needsNeural = false;
    for (size_t k = 0; k < n; ++k) {
        // Only a known word with exactly one reading can go without the network. Any other is
        // evaluated over its full length, at least 1, so its candidate list is filled in the
        // window loop.
        if (!entries[k]->isOov && entries[k]->prebuiltCandidates.size() == 1) {
            evalLength[k] = m_parts.wordEntries.getSingleCandidateNeuralEvalLength(spans, entries, k);
        } else {
            evalLength[k] = int(spans[k].length);
            ambiguous = true;
        }
        needsNeural = needsNeural || evalLength[k] > 0;
    }

    std::vector<std::vector<WordCandidate>> candidates(n);
    std::vector<float> capFirst(n, Zaze2KzTruecaser::kNotComputed), capAll(n, Zaze2KzTruecaser::kNotComputed);
    for (size_t k = 0; k < n; ++k) {
        if (evalLength[k] == 0)
            candidates[k] = entries[k]->resolvedCandidates;
    }

    const qsizetype chunkLength = chunk.size();
    std::vector<int> rangeStarts, rangeEnds;
    for (size_t k = 0; needsNeural && k < n;) {
        if (evalLength[k] == 0) {
            ++k;
            continue;
        }
        // One window for this word and every later evaluated word close enough to share its encoder run.
        const qsizetype windowStart = std::max<qsizetype>(0, spans[k].start - kWindowContext);
        qsizetype windowEnd = std::min(chunkLength, spans[k].start + evalLength[k] + kWindowContext);
        size_t last = k;
        for (size_t m = k + 1; m < n; ++m) {
            if (evalLength[m] == 0)
                continue;
            // Starts only grow, so the first word too far away ends the search. A word at 40 with
            // evaluation length 6 gives a window ending at 72; a word at 114 joins, since 114 - 26
            // = 88 is not beyond 72 + 16, and one at 115 does not.
            if (std::max<qsizetype>(0, spans[m].start - kWindowContext) > windowEnd + kWindowJoinGap)
                break;
            windowEnd = std::max(windowEnd, std::min(chunkLength, spans[m].start + evalLength[m] + kWindowContext));
            last = m;
        }
        rangeStarts.clear();
        rangeEnds.clear();
        for (size_t m = k; m <= last; ++m) {
            if (evalLength[m] == 0)
                continue;
            const int begin = int(spans[m].start - windowStart);
            const int end = begin + evalLength[m];
            // Ranges are relative to the window. One ending at 10 absorbs a word beginning at 12,
            // while a word beginning at 13 opens a new range.
            if (!rangeEnds.empty() && begin <= rangeEnds.back() + kRangeMergeGap)
                rangeEnds.back() = std::max(rangeEnds.back(), end);
            else {
                rangeStarts.push_back(begin);
                rangeEnds.push_back(end);
            }
        }
        const int windowLength = int(windowEnd - windowStart);
        m_parts.encoder.ensureSeqCapacity(windowLength);
        m_parts.encoder.encodeWindowStates(chunk, int(windowStart), windowLength, rangeStarts, rangeEnds);

        for (size_t m = k; m <= last; ++m) {
            const int g = evalLength[m];
            if (g == 0)
                continue;
            m_parts.encoder.ensureWordCapacity(g);
            m_parts.encoder.computeWordSpanLogProbs(int(spans[m].start - windowStart), g);
            const std::span<const float> rows = m_parts.encoder.logProbRows();
            const PrebuiltWordEntry &entry = *entries[m];
            const bool single = !entry.isOov && entry.prebuiltCandidates.size() == 1;
            bool wantsCapAll = !single;
            if (single) {
                const PrebuiltCandidate &c = entry.prebuiltCandidates.front();
                // For a word whose reading is settled, capitals throughout are tested only at 2 to
                // 5 characters and when it is not a lowercase form.
                wantsCapAll = c.text.size() >= 2 && c.text.size() <= 5 && !c.lowercaseForm;
            }
            // Must follow computeWordSpanLogProbs for the same word, because the casing code
            // fetches the encoder's current rows itself.
            const CasingSignals casing = computeNeuralCasingSignals(g, wantsCapAll);
            capFirst[m] = casing.capFirst;
            capAll[m] = casing.capAll;
            if (entry.isOov) {
                candidates[m] = m_parts.oovCandidates.buildOovCandidatesForWord(spans[m].text, rows, 2 * g);
                ambiguous = ambiguous || candidates[m].size() > 1;
            } else if (single) {
                candidates[m] = entry.resolvedCandidates;
            } else {
                candidates[m] = m_parts.ctc.scorePrebuiltCandidates(entry.prebuiltCandidates, rows, 2 * g);
            }
        }
        k = last + 1;
    }

    std::vector<WordCandidate> chosen;
    if (ambiguous) {
        chosen = m_parts.viterbi.runBigramViterbi(spans, candidates);
    } else {
        // No word has a choice of readings here; front() needs every list to be non-empty.
        for (const std::vector<WordCandidate> &list : candidates)
            chosen.push_back(list.front());
    }
    const QStringList words = m_parts.truecaser.applyTruecasing(spans, chosen, capFirst, capAll);

    qsizetype copied = 0;
    for (size_t k = 0; k < n; ++k) {
        const WordSpanInfo &s = spans[k];
        out.append(chunk.sliced(copied, s.start - copied));
        copied = s.start + s.length;
        // Joining needs exactly one space between the words; two spaces or a hyphen keep them
        // apart.
        if (k + 1 < n && spans[k + 1].start == copied + 1 && chunk[copied] == u' ') {
            if (const std::optional<QString> joined
                = tryJoinSplitCompound(words[qsizetype(k)], chosen[k].text, chosen[k + 1].text)) {
                // Moving past the second word drops the space between the two, and that word
                // cannot begin another compound.
                out.append(*joined);
                ++k;
                copied = spans[k].start + spans[k].length;
                continue;
            }
        }
        out.append(words[qsizetype(k)]);
    }
    out.append(chunk.sliced(copied));
}
