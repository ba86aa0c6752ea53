#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_morphology.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_prebuilt_word_entry.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_span_info.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <span>

// The lexicon readings of Zaze words, built once per word text and kept in a bounded cache, and the rule that
// tells how much of a single-reading word the network must see (usually nothing: only its capitals are in doubt).
class Zaze2KzWordEntries {
public:
    using Entry = std::shared_ptr<const PrebuiltWordEntry>;

    static constexpr qsizetype kMaxCachedEntries = 16384;
    static constexpr double kFrequencyWeight = 0.24 / 18.0;

    Zaze2KzWordEntries(Zaze2KzLexicon &lexicon, Zaze2KzMorphology &morphology);

    // The cached entry of the word, built on first use; the cache is emptied whenever it fills up.
    Entry getOrBuildWordEntry(const QString &word);
    Entry buildWordEntry(QStringView word);
    // 0 when word k needs no neural pass, else how many of its leading characters to evaluate. For a word whose
    // entry has exactly one prebuilt candidate.
    int getSingleCandidateNeuralEvalLength(
        std::span<const WordSpanInfo> spans, std::span<const Entry> entries, size_t k) const;

    // The entry every out-of-lexicon word shares.
    static const Entry &oovEntry();
    qsizetype cachedCount() const { return m_wordEntryCache.size(); }

private:
    void collectSkeleton(QStringView skeleton, qsizetype wordLength, bool frontMarked, bool variant,
        Zaze2KzCandidateCollector &collector);

    Zaze2KzLexicon &m_lexicon;
    Zaze2KzMorphology &m_morphology;
    QHash<QString, Entry> m_wordEntryCache;
};
