/*
 * Collects the Cyrillic readings of a Zaze word and gives each a prior. The word is reduced to a
 * skeleton, whose lexicon postings and morphological stems go into one collector; a
 * letter-by-letter reading joins them only if they found something. The finished entry is
 * immutable and shared through the cache. For words left with one reading, a separate rule works
 * out from the neighbours whether the network's capital signals can still matter to the truecaser.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_word_entries.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"

namespace {
// Priors are added to the frequency share, which is at most 255 * 0.24 / 18 = 3.4. The front-vowel
// bonus and penalty lie 6.0 apart, so between two postings of a front-marked word the vowels
// outweigh frequency.
constexpr double kPostingPrior = 2.2;
constexpr double kVariantFrontBonus = 2.8;
constexpr double kDeterministicLexiconPrior = 2.0;
constexpr double kDeterministicStemPrior = 1.0;
constexpr double kDeterministicUnknownPrior = -4.5;
constexpr double kFrontVowelBonus = 1.5;
constexpr double kNoFrontVowelPenalty = -4.5;
constexpr int kFrequentWordClass = 195;
// A skeleton spelling of ...айев that the lexicon may store as ...аев.
constexpr char16_t kAyevSkeleton[] = u"\u0627\u064A\u06D5\u06C6";
constexpr char16_t kAevSkeleton[] = u"\u0627\u06D5\u06C6";

// Null means the neighbour's reading is still open, so no casing rule may rely on it. The pointer
// is valid only while the entry is held.
const PrebuiltCandidate *singleCandidate(const Zaze2KzWordEntries::Entry &entry)
{
    if (entry->isOov || entry->prebuiltCandidates.size() != 1)
        return nullptr;
    return &entry->prebuiltCandidates.front();
}
} // namespace

Zaze2KzWordEntries::Zaze2KzWordEntries(Zaze2KzLexicon &lexicon, Zaze2KzMorphology &morphology)
    : m_lexicon(lexicon)
    , m_morphology(morphology)
{
}

const Zaze2KzWordEntries::Entry &Zaze2KzWordEntries::oovEntry()
{
    static const Entry entry = std::make_shared<const PrebuiltWordEntry>(PrebuiltWordEntry {true, {}, {}});
    return entry;
}

Zaze2KzWordEntries::Entry Zaze2KzWordEntries::getOrBuildWordEntry(const QString &word)
{
    const auto found = m_wordEntryCache.constFind(word);
    if (found != m_wordEntryCache.cend())
        return *found;
    Entry entry = buildWordEntry(word);
    // Clearing does not invalidate entries already handed out, as callers hold their own shared
    // pointers. With 16384 words cached, the next new word leaves a cache of one.
    if (m_wordEntryCache.size() >= kMaxCachedEntries)
        m_wordEntryCache.clear();
    m_wordEntryCache.insert(word, entry);
    return entry;
}

void Zaze2KzWordEntries::collectSkeleton(
    QStringView skeleton, qsizetype wordLength, bool frontMarked, bool variant, Zaze2KzCandidateCollector &collector)
{
    const int found = m_lexicon.findSkeleton(skeleton);
    if (found >= 0) {
        for (const int32_t id : m_lexicon.skeletonPostings(found)) {
            QString text = m_lexicon.wordText(id);
            // Read before the text is moved into the collector. For a variant the front marker is
            // ignored: a front reading gets 2.2 + 2.8 = 5.0, a back one stays at 2.2.
            const bool front = Zaze2KzLetterRules::hasFrontVowel(text);
            double prior = kPostingPrior;
            if (variant)
                prior += front ? kVariantFrontBonus : 0.0;
            else if (frontMarked)
                prior += front ? kFrontVowelBonus : kNoFrontVowelPenalty;
            collector.registerCandidate(
                std::move(text), id, m_lexicon.casingClass(id), m_lexicon.frequencyClass(id), false, prior);
        }
    }
    // Runs even when the skeleton was found, so stem-based forms compete with the direct postings.
    m_morphology.generateZazeMorphologicalStemCandidates(frontMarked, wordLength, skeleton, collector);
}

Zaze2KzWordEntries::Entry Zaze2KzWordEntries::buildWordEntry(QStringView word)
{
    const QString skeleton = Zaze2KzLetterRules::normalizeZazeSkeleton(word);
    const bool frontMarked = Zaze2KzLetterRules::hasExplicitZazeFrontMarker(word);
    Zaze2KzCandidateCollector collector;
    collectSkeleton(skeleton, word.size(), frontMarked, false, collector);
    if (skeleton.contains(QStringView(kAyevSkeleton))) {
        const QString variant = QString(skeleton).replace(QString::fromUtf16(kAyevSkeleton), QString::fromUtf16(kAevSkeleton));
        collectSkeleton(variant, variant.size(), frontMarked, true, collector);
    }
    // Tested before the letter-by-letter reading is added; that reading alone would otherwise hide
    // the word from the neural pass.
    if (collector.isEmpty())
        return oovEntry();

    QString reading = Zaze2KzLetterRules::deterministicZazeToKz(word);
    if (!reading.isEmpty()) {
        const int id = m_lexicon.lookupLexiconWord(reading);
        if (id >= 0) {
            double prior = kDeterministicLexiconPrior;
            if (frontMarked)
                prior += Zaze2KzLetterRules::hasFrontVowel(reading) ? kFrontVowelBonus : kNoFrontVowelPenalty;
            collector.registerCandidate(
                std::move(reading), id, m_lexicon.casingClass(id), m_lexicon.frequencyClass(id), false, prior);
        } else {
            // A reading the lexicon lacks still competes, at 1.0 with a recognised stem and at
            // -4.5 without one.
            const Zaze2KzMorphology::Analysis analysis = m_morphology.analyzeKazakhMorphology(reading);
            collector.registerCandidate(std::move(reading), -1, analysis.casingClass, analysis.frequencyClass,
                analysis.lowercaseForm, analysis.recognised ? kDeterministicStemPrior : kDeterministicUnknownPrior);
        }
    }

    auto entry = std::make_shared<PrebuiltWordEntry>();
    // The stored prior includes frequency: a posting of class 180 with no front marker gets 2.4 +
    // 2.2 = 4.6.
    for (const auto &[text, e] : collector.entries()) {
        entry->prebuiltCandidates.push_back({text, e.lexiconId, e.casingClass, e.frequencyClass, e.lowercaseForm,
            Zaze2KzTruecaser::looksLikeKazakhSurnameOrPatronymic(text), e.frequencyClass * kFrequencyWeight + e.prior});
    }
    if (entry->prebuiltCandidates.size() == 1) {
        const PrebuiltCandidate &c = entry->prebuiltCandidates.front();
        entry->resolvedCandidates.push_back({c.text, c.lexiconId, c.casingClass, c.prior, c.lowercaseForm});
    }
    return entry;
}

// Follows the rule order of Zaze2KzTruecaser::applyTruecasing, so change the two together: a 0
// returned for a word whose case hangs on a signal leaves that rule without evidence.
int Zaze2KzWordEntries::getSingleCandidateNeuralEvalLength(
    std::span<const WordSpanInfo> spans, std::span<const Entry> entries, size_t k) const
{
    const WordSpanInfo &s = spans[k];
    const PrebuiltCandidate &c = entries[k]->prebuiltCandidates.front();
    const PrebuiltCandidate *previous = k > 0 ? singleCandidate(entries[k - 1]) : nullptr;
    const Zaze2KzModel &model = m_lexicon.model();

    if (s.followsHyphen && previous && previous->casingClass == 2)
        return 0;
    if (c.casingClass == 2)
        return 0;
    // A frequent lowercase word in mid-sentence is taken as common without asking the network,
    // even if it is short.
    if (!s.isSentenceStart && c.lexiconId >= 0 && c.casingClass == 0 && c.frequencyClass >= kFrequentWordClass)
        return 0;
    // The limits are those of the truecaser's all-capitals rule and count Cyrillic letters, while
    // the result counts Zaze characters.
    if (c.text.size() >= 2 && c.text.size() <= 5 && !c.lowercaseForm)
        return int(s.length); // the all-capitals signal reads the whole word
    if (c.lowercaseForm || s.isSentenceStart || c.casingClass == 1 || c.surnameLike)
        return 0;
    // A learned pair or a name context settles class 3 without the signal. A neighbour with
    // several readings proves nothing, so the word is then evaluated.
    if (c.casingClass == 3) {
        if (previous && previous->lexiconId >= 0 && c.lexiconId >= 0
            && Zaze2KzLexicon::hasPair(model.capitaliseAfterPairs, previous->lexiconId, c.lexiconId))
            return 0;
        if (k + 1 < spans.size()) {
            if (const PrebuiltCandidate *next = singleCandidate(entries[k + 1])) {
                if (c.lexiconId >= 0 && next->lexiconId >= 0
                    && Zaze2KzLexicon::hasPair(model.capitaliseBeforePairs, c.lexiconId, next->lexiconId))
                    return 0;
                if (next->casingClass == 1 || next->surnameLike || Zaze2KzTruecaser::isNameContextWord(next->text))
                    return 0;
            }
        }
    }
    return int(std::min<qsizetype>(s.length, 2)); // the first-letter signal
}
