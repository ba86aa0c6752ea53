#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_bigram_viterbi.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_chunk_converter.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_decoder.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_encoder.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_morphology.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_oov_candidates.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_entries.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <mutex>
#include <qcoro/qcorotask.h>

class Clock;

// The on-device Zaze-to-Cyrillic converter's engine: the model bundle's tables, the encoder that turns a window of
// text into log-probability rows, the CTC decoder that reads them, and the text pipeline around them. Loaded once
// per process; the tables are read-only. The work buffers and the word-entry cache are shared by every conversion,
// so conversions take turns chunk by chunk: convert and convertAsync may be called from several threads at once.
class Zaze2KzCtcEngine {
public:
    static constexpr qsizetype kMaxChunkLength = 300;
    static constexpr qsizetype kAsyncDirectLimit = 4000; // longer texts yield between lines every 4000 characters

    // Decodes the gzip asset, then loads it as fromRawBytes does. Throws FormatError or std::out_of_range.
    static std::unique_ptr<Zaze2KzCtcEngine> fromGzipBytes(QByteArrayView bytes);
    // Loads a model bundle. Throws FormatError with the format's message, or std::out_of_range on a read past the
    // end; no partial engine is ever returned.
    static std::unique_ptr<Zaze2KzCtcEngine> fromRawBytes(QByteArrayView bytes);

    explicit Zaze2KzCtcEngine(Zaze2KzModel model);
    Zaze2KzCtcEngine(const Zaze2KzCtcEngine &) = delete;
    Zaze2KzCtcEngine &operator=(const Zaze2KzCtcEngine &) = delete;

    // The Cyrillic text: Zaze words converted, everything else (line breaks included) in place.
    QString convert(const QString &text);
    // The same, giving the event loop a turn (through the clock) after every 4000 characters of converted lines.
    QCoro::Task<QString> convertAsync(QString text, Clock &clock);

    // Cuts a line into chunks of at most 300 characters, preferring a sentence end, else a space.
    static qsizetype findSafeChunkSplit(QStringView line, qsizetype chunkStart);
    // Whether the text before position ends a sentence (quotes and whitespace passed over).
    static bool endsWithSentenceTerminator(QStringView line, qsizetype position);

    const Zaze2KzModel &model() const { return m_model; }
    Zaze2KzEncoder &encoder() { return m_encoder; }
    Zaze2KzCtcDecoder &ctc() { return m_ctc; }
    // Not locked: for single-threaded callers (tests, tools).
    Zaze2KzLexicon &lexicon() { return m_lexicon; }
    Zaze2KzMorphology &morphology() { return m_morphology; }
    Zaze2KzWordEntries &wordEntries() { return m_wordEntries; }
    Zaze2KzOovCandidates &oovCandidates() { return m_oovCandidates; }
    const Zaze2KzBigramViterbi &viterbi() const { return m_viterbi; }
    const Zaze2KzTruecaser &truecaser() const { return m_truecaser; }

private:
    void convertLineInChunks(QStringView line, QString &out, bool lineStartsSentence);
    // Calls convertLine for every line and copies each line break; the callback sees each non-empty line.
    template<typename ConvertLine>
    static void walkLines(QStringView text, QString &out, ConvertLine convertLine);

    const Zaze2KzModel m_model; // before the members that keep a reference to it
    Zaze2KzEncoder m_encoder;
    Zaze2KzCtcDecoder m_ctc;
    Zaze2KzLexicon m_lexicon;
    Zaze2KzMorphology m_morphology;
    Zaze2KzWordEntries m_wordEntries;
    Zaze2KzOovCandidates m_oovCandidates;
    Zaze2KzBigramViterbi m_viterbi;
    Zaze2KzTruecaser m_truecaser;
    Zaze2KzChunkConverter m_chunkConverter;
    std::mutex m_workMutex; // held while a chunk uses the buffers and the cache
};
