/*
 * Converts text line by line: the input is normalized, line breaks are copied through, and each
 * line is cut into chunks whose converted form m_chunkConverter appends to the output. convert
 * runs straight through, while convertAsync walks long texts the same way but pauses between
 * lines. Both end in convertLineInChunks, which takes m_workMutex for one chunk at a time, so
 * chunks of concurrent conversions can interleave while each call fills its own output string.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_pre_normalizer.h"
#include "app/utils/async/clock.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr qsizetype kSentenceSplitFloor = 81;
constexpr qsizetype kSpaceSplitFloor = 61;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

std::unique_ptr<Zaze2KzCtcEngine> Zaze2KzCtcEngine::fromGzipBytes(QByteArrayView bytes)
{
    return fromRawBytes(gunzipZaze2KzBundle(bytes));
}

std::unique_ptr<Zaze2KzCtcEngine> Zaze2KzCtcEngine::fromRawBytes(QByteArrayView bytes)
{
    return std::make_unique<Zaze2KzCtcEngine>(Zaze2KzBundleReader::readModel(bytes));
}

// Members are built in the order the class declares them, not the order of this list. Each helper
// must stay declared after those passed to it, and m_chunkConverter after all of them.
Zaze2KzCtcEngine::Zaze2KzCtcEngine(Zaze2KzModel model)
    : m_model(std::move(model))
    , m_encoder(m_model)
    , m_ctc(m_model)
    , m_lexicon(m_model)
    , m_morphology(m_lexicon)
    , m_wordEntries(m_lexicon, m_morphology)
    , m_oovCandidates(m_lexicon, m_morphology, m_ctc)
    , m_viterbi(m_model)
    , m_truecaser(m_model)
    , m_chunkConverter({m_model, m_encoder, m_ctc, m_wordEntries, m_oovCandidates, m_viterbi, m_truecaser})
{
}

template<typename ConvertLine>
void Zaze2KzCtcEngine::walkLines(QStringView text, QString &out, ConvertLine convertLine)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (isLineBreak(text[i])) {
            out.append(text[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        convertLine(text.sliced(i, end - i));
        i = end;
    }
}

QString Zaze2KzCtcEngine::convert(const QString &text)
{
    if (isBlank(text))
        return {};
    const QString normalized = Zaze2KzPreNormalizer::preNormalizeText(text);
    QString out;
    out.reserve(normalized.size() + normalized.size() / 4);
    walkLines(normalized, out, [&](QStringView line) {
        convertLineInChunks(line, out, !Zaze2KzPreNormalizer::isWhitespace(line.front().unicode()));
    });
    return out;
}

// The text is taken by value so that it lives in the coroutine across suspensions; the clock is
// only referenced and must outlive the task.
QCoro::Task<QString> Zaze2KzCtcEngine::convertAsync(QString text, Clock &clock)
{
    if (isBlank(text))
        co_return QString();
    if (text.size() <= kAsyncDirectLimit)
        co_return convert(text);
    const QString normalized = Zaze2KzPreNormalizer::preNormalizeText(text);
    QString out;
    qsizetype i = 0, converted = 0;
    while (i < normalized.size()) {
        if (isLineBreak(normalized[i])) {
            out.append(normalized[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < normalized.size() && !isLineBreak(normalized[end]))
            ++end;
        const QStringView line = QStringView(normalized).sliced(i, end - i);
        convertLineInChunks(line, out, !Zaze2KzPreNormalizer::isWhitespace(line.front().unicode()));
        i = end;
        converted += line.size();
        // Lines of 1500 characters bring the count to 1500, 3000 and 4500, so the pause comes
        // after the third. A line is never interrupted, and the work mutex is already released
        // here.
        if (converted >= kAsyncDirectLimit) {
            converted = 0;
            QCoro::Task<> turn = clock.delay(std::chrono::milliseconds(0));
            co_await std::move(turn);
        }
    }
    co_return out;
}

qsizetype Zaze2KzCtcEngine::findSafeChunkSplit(QStringView line, qsizetype chunkStart)
{
    // The terminator stays in this chunk and the whitespace opens the next: a full stop at index
    // 199 and a space at 200 give length 200 from start 0. Searching backwards finds the longest
    // chunk, and the floor of 81 rejects very short ones.
    for (qsizetype e = chunkStart + kMaxChunkLength; e >= chunkStart + kSentenceSplitFloor; --e) {
        if (e < line.size() && Zaze2KzPreNormalizer::isSentenceEnd(line[e - 1])
            && Zaze2KzPreNormalizer::isWhitespace(line[e].unicode()))
            return e - chunkStart;
    }
    for (qsizetype p = chunkStart + kMaxChunkLength; p >= chunkStart + kSpaceSplitFloor; --p) {
        if (p < line.size() && Zaze2KzPreNormalizer::isWhitespace(line[p].unicode()))
            return p - chunkStart;
    }
    // With no usable break the cut falls at 300, possibly inside a word.
    return kMaxChunkLength;
}

bool Zaze2KzCtcEngine::endsWithSentenceTerminator(QStringView line, qsizetype position)
{
    for (qsizetype i = position - 1; i >= 0; --i) {
        const QChar c = line[i];
        if (Zaze2KzPreNormalizer::isWhitespace(c.unicode()) || c == u'"' || c == u'\u00AB' || c == u'\u201C')
            continue;
        return Zaze2KzPreNormalizer::isSentenceEnd(c);
    }
    // Nothing but whitespace and opening quotes precedes the position, which counts as a sentence
    // start.
    return true;
}

void Zaze2KzCtcEngine::convertLineInChunks(QStringView line, QString &out, bool lineStartsSentence)
{
    qsizetype start = 0;
    while (start < line.size()) {
        const qsizetype length
            = line.size() - start > kMaxChunkLength ? findSafeChunkSplit(line, start) : line.size() - start;
        const bool startsSentence = start == 0 ? lineStartsSentence : endsWithSentenceTerminator(line, start);
        // Locked anew for each chunk, so another thread can get in between two chunks of a long
        // line.
        const std::lock_guard lock(m_workMutex);
        m_chunkConverter.convertSentenceChunk(line.sliced(start, length), out, startsSentence);
        start += length;
    }
}
