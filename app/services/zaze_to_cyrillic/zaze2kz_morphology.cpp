/*
 * Splits Kazakh words into a stem the lexicon knows and an ending from a table, in both scripts.
 * The Cyrillic path stops at the first ending that leaves a known stem and returns the classes
 * that stem lends. The Zaze path tries every matching ending, builds a Cyrillic form from up to
 * four stems for each, and hands the forms to the collector. Both find their rules by the last
 * character of the word, in indexes built on first use. The voicing applied when a form is built
 * mirrors the devoicing tried when a form is analysed.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_morphology.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {
struct CyrSuffixRule {
    const char16_t *ending;
    // When set, as for лық and шы, the word gets casing class 0 whatever its stem has; otherwise
    // it keeps the stem's class.
    bool lowercaseForm;
};

// One Zaze ending with its two Cyrillic spellings. The stem chooses between back and front, not
// the Zaze letters of the ending; an ending that does not vary repeats itself, as مەن gives мен
// both ways.
struct ZazeSuffixRule {
    const char16_t *ending;
    const char16_t *back;
    const char16_t *front;
    bool lowercaseForm;
};

// Longer and more specific endings first: the first rule whose stem is known decides.
constexpr CyrSuffixRule kCyrillicSuffixRules[] = {{u"дағылардың", false}, {u"дегілердің", false},
    {u"тағылардың", false}, {u"тегілердің", false}, {u"дағыларға", false}, {u"дегілерге", false}, {u"дағылар", false},
    {u"дегілер", false}, {u"тағылар", false}, {u"тегілер", false}, {u"ндағылар", false}, {u"ндегілер", false},
    {u"ларымыздың", false}, {u"леріміздің", false}, {u"дарымыздың", false}, {u"деріміздің", false}, {u"ларының", false},
    {u"лерінің", false}, {u"дарының", false}, {u"дерінің", false}, {u"тарының", false}, {u"терінің", false},
    {u"ларынан", false}, {u"лерінен", false}, {u"ларында", false}, {u"лерінде", false}, {u"ларымен", false},
    {u"лерімен", false}, {u"ларына", false}, {u"леріне", false}, {u"дарына", false}, {u"деріне", false},
    {u"тарына", false}, {u"теріне", false}, {u"дықтар", true}, {u"діктер", true}, {u"тықтар", true}, {u"тіктер", true},
    {u"лықтар", true}, {u"ліктер", true}, {u"ндағы", false}, {u"ндегі", false}, {u"дағы", false}, {u"дегі", false},
    {u"тағы", false}, {u"тегі", false}, {u"лардың", false}, {u"лердің", false}, {u"дардың", false}, {u"дердің", false},
    {u"тардың", false}, {u"тердің", false}, {u"ларға", false}, {u"лерге", false}, {u"дарға", false}, {u"дерге", false},
    {u"тарға", false}, {u"терге", false}, {u"ларда", false}, {u"лерде", false}, {u"дарда", false}, {u"дерде", false},
    {u"тарда", false}, {u"терде", false}, {u"лардан", false}, {u"лерден", false}, {u"дардан", false},
    {u"дерден", false}, {u"тардан", false}, {u"терден", false}, {u"лармен", false}, {u"лермен", false},
    {u"дармен", false}, {u"дермен", false}, {u"тармен", false}, {u"термен", false}, {u"ларды", false},
    {u"лерді", false}, {u"дарды", false}, {u"дерді", false}, {u"тарды", false}, {u"терді", false}, {u"ымыз", false},
    {u"іміз", false}, {u"ыңыз", false}, {u"іңіз", false}, {u"сыңдар", false}, {u"сіңдер", false}, {u"ныңыз", false},
    {u"ніңіз", false}, {u"ынан", false}, {u"інен", false}, {u"сынан", false}, {u"сінен", false}, {u"ында", false},
    {u"інде", false}, {u"сында", false}, {u"сінде", false}, {u"ымен", false}, {u"імен", false}, {u"сымен", false},
    {u"сімен", false}, {u"лық", true}, {u"лік", true}, {u"дық", true}, {u"дік", true}, {u"тық", true}, {u"тік", true},
    {u"ның", false}, {u"нің", false}, {u"дың", false}, {u"дің", false}, {u"тың", false}, {u"тің", false},
    {u"нан", false}, {u"нен", false}, {u"дан", false}, {u"ден", false}, {u"тан", false}, {u"тен", false},
    {u"мен", false}, {u"бен", false}, {u"пен", false}, {u"лар", false}, {u"лер", false}, {u"дар", false},
    {u"дер", false}, {u"тар", false}, {u"тер", false}, {u"мыз", false}, {u"міз", false}, {u"сыз", false},
    {u"сіз", false}, {u"сың", false}, {u"сің", false}, {u"мын", false}, {u"мін", false}, {u"бын", false},
    {u"бін", false}, {u"пын", false}, {u"пін", false}, {u"ған", false}, {u"ген", false}, {u"қан", false},
    {u"кен", false}, {u"ына", false}, {u"іне", false}, {u"сына", false}, {u"сіне", false}, {u"ға", false},
    {u"ге", false}, {u"қа", false}, {u"ке", false}, {u"на", false}, {u"не", false}, {u"да", false}, {u"де", false},
    {u"та", false}, {u"те", false}, {u"ды", false}, {u"ді", false}, {u"ты", false}, {u"ті", false}, {u"ны", false},
    {u"ні", false}, {u"сы", false}, {u"сі", false}, {u"ым", false}, {u"ім", false}, {u"ың", false}, {u"ің", false},
    {u"шы", true}, {u"ші", true}, {u"ша", true}, {u"ше", true}, {u"ы", false}, {u"і", false}, {u"н", false},
    {u"м", false}};

// Zaze spellings such as قا and كە have rows of their own but share one pair, қа and ке. A match
// here does not end the search: a skeleton ending in لارعا is tried with that row and again with
// عا, so a listed word that already carries لار can serve as the stem too.
constexpr ZazeSuffixRule kZazeSuffixRules[] = {{u"داعىلار", u"дағылар", u"дегілер", false},
    {u"تاعىلار", u"тағылар", u"тегілер", false}, {u"لاردىڭ", u"лардың", u"лердің", false},
    {u"داردىڭ", u"дардың", u"дердің", false}, {u"تاردىڭ", u"тардың", u"тердің", false},
    {u"لارعا", u"ларға", u"лерге", false}, {u"دارعا", u"дарға", u"дерге", false}, {u"تارعا", u"тарға", u"терге", false},
    {u"لاردا", u"ларда", u"лерде", false}, {u"داردا", u"дарда", u"дерде", false}, {u"تاردا", u"тарда", u"терде", false},
    {u"لاردان", u"лардан", u"лерден", false}, {u"داردان", u"дардан", u"дерден", false},
    {u"تاردان", u"тардан", u"терден", false}, {u"لارمەن", u"лармен", u"лермен", false},
    {u"دارمەن", u"дармен", u"дермен", false}, {u"تارمەن", u"тармен", u"термен", false},
    {u"لاردى", u"ларды", u"лерді", false}, {u"داردى", u"дарды", u"дерді", false}, {u"تاردى", u"тарды", u"терді", false},
    {u"نداعى", u"ндағы", u"ндегі", false}, {u"ندەگى", u"ндағы", u"ндегі", false}, {u"داعى", u"дағы", u"дегі", false},
    {u"دەگى", u"дағы", u"дегі", false}, {u"تاعى", u"тағы", u"тегі", false}, {u"تەگى", u"тағы", u"тегі", false},
    {u"ىمىز", u"ымыз", u"іміз", false}, {u"ىڭىز", u"ыңыз", u"іңіз", false}, {u"ىندا", u"ында", u"інде", false},
    {u"ىندە", u"ында", u"інде", false}, {u"ىنان", u"ынан", u"інен", false}, {u"ىنەن", u"ынан", u"інен", false},
    {u"ىمەن", u"ымен", u"імен", false}, {u"لىق", u"лық", u"лік", true}, {u"لىك", u"лық", u"лік", true},
    {u"دىق", u"дық", u"дік", true}, {u"دىك", u"дық", u"дік", true}, {u"تىق", u"тық", u"тік", true},
    {u"تىك", u"тық", u"тік", true}, {u"نىڭ", u"ның", u"нің", false}, {u"دىڭ", u"дың", u"дің", false},
    {u"تىڭ", u"тың", u"тің", false}, {u"نان", u"нан", u"нен", false}, {u"نەن", u"нан", u"нен", false},
    {u"دان", u"дан", u"ден", false}, {u"دەن", u"дан", u"ден", false}, {u"تان", u"тан", u"тен", false},
    {u"تەن", u"тан", u"тен", false}, {u"مەن", u"мен", u"мен", false}, {u"بەن", u"бен", u"бен", false},
    {u"پەن", u"пен", u"пен", false}, {u"لار", u"лар", u"лер", false}, {u"لەر", u"лар", u"лер", false},
    {u"دار", u"дар", u"дер", false}, {u"دەر", u"дар", u"дер", false}, {u"تار", u"тар", u"тер", false},
    {u"تەر", u"тар", u"тер", false}, {u"مىز", u"мыз", u"міз", false}, {u"سىز", u"сыз", u"сіз", false},
    {u"عا", u"ға", u"ге", false}, {u"گە", u"ға", u"ге", false}, {u"قا", u"қа", u"ке", false},
    {u"كە", u"қа", u"ке", false}, {u"دا", u"да", u"де", false}, {u"دە", u"да", u"де", false},
    {u"تا", u"та", u"те", false}, {u"تە", u"та", u"те", false}, {u"دى", u"ды", u"ді", false},
    {u"تى", u"ты", u"ті", false}, {u"نى", u"ны", u"ні", false}, {u"سى", u"сы", u"сі", false},
    {u"ىم", u"ым", u"ім", false}, {u"ىڭ", u"ың", u"ің", false}, {u"شا", u"ша", u"ше", true},
    {u"شە", u"ша", u"ше", true}, {u"ى", u"ы", u"і", false}};

// Each index spans 256 code units from its base, U+0400 to U+04FF here and U+0600 to U+06FF for
// Zaze. The lookups must subtract the same base that built their index.
constexpr char16_t kCyrillicBase = 0x0400;
constexpr char16_t kArabicBase = 0x0600;

// Rules by the last character of their ending, 256 slots from the base, in table order.
template<typename Rule, size_t N>
std::array<std::vector<const Rule *>, 256> buildSuffixIndex(const Rule (&rules)[N], char16_t base)
{
    // The slots point into the rule table, so the table must outlive the index; both tables here
    // have static storage. Walking the table from the top keeps its priority inside each slot.
    std::array<std::vector<const Rule *>, 256> index;
    for (const Rule &rule : rules) {
        const QStringView ending(rule.ending);
        const char16_t last = ending.back().unicode();
        // The last character of лар is р, U+0440, which goes to slot 64. The lower bound keeps the
        // subtraction from going negative, and an ending that finishes outside the block is left
        // out of the index.
        if (last >= base && last - base < 256)
            index[last - base].push_back(&rule);
    }
    return index;
}

const std::array<std::vector<const CyrSuffixRule *>, 256> &cyrillicSuffixesByLastCyr()
{
    // Built on the first call and only read afterwards, so the references handed out stay valid
    // for later calls.
    static const auto index = buildSuffixIndex(kCyrillicSuffixRules, kCyrillicBase);
    return index;
}

const std::array<std::vector<const ZazeSuffixRule *>, 256> &zazeSuffixesByLastArabic()
{
    static const auto index = buildSuffixIndex(kZazeSuffixRules, kArabicBase);
    return index;
}
} // namespace

// Only a reference is kept, so the lexicon must outlive this object.
Zaze2KzMorphology::Zaze2KzMorphology(Zaze2KzLexicon &lexicon)
    : m_lexicon(lexicon)
{
}

Zaze2KzMorphology::Analysis Zaze2KzMorphology::analyzeKazakhMorphology(QStringView word)
{
    // Three letters are the least that can hold a one-letter ending and a two-letter stem. The
    // empty result still carries frequency class 10, which goes into the score of an unrecognised
    // word.
    if (word.size() < 3)
        return {};
    const char16_t last = word.back().unicode();
    if (last < kCyrillicBase || last - kCyrillicBase >= 256)
        return {};
    // Table order decides among endings that fit. For баласына, ына comes before сына, so балас is
    // looked up first and бала is reached only if балас is unknown.
    for (const CyrSuffixRule *rule : cyrillicSuffixesByLastCyr()[last - kCyrillicBase]) {
        const QStringView ending(rule->ending);
        // At least two letters must remain for the stem: in адан the ending дан would leave one
        // and is skipped, while н leaves ада and may be tried.
        if (ending.size() > word.size() - 2 || !word.endsWith(ending))
            continue;
        const int id = lookupStemWithDevoicing(word.first(word.size() - ending.size()));
        if (id < 0)
            continue;
        // The frequency class comes from the stem even when the ending discards its casing.
        return {true, rule->lowercaseForm, rule->lowercaseForm ? 0 : m_lexicon.casingClass(id),
            m_lexicon.frequencyClass(id)};
    }
    return {};
}

int Zaze2KzMorphology::lookupStemWithDevoicing(QStringView stem)
{
    // The stem is tried as written first, so a listed word that really ends in б, ғ or г wins over
    // its devoiced twin. A one-letter stem gets no second try.
    const int id = m_lexicon.lookupLexiconWord(stem);
    if (id >= 0 || stem.size() < 2)
        return id;
    char16_t voiceless = 0;
    switch (stem.back().unicode()) {
    case u'б':
        voiceless = u'п';
        break;
    case u'ғ':
        voiceless = u'қ';
        break;
    case u'г':
        voiceless = u'к';
        break;
    default:
        return -1;
    }
    // Undoes the voicing seen before ы and і: кітабы without ы leaves кітаб, which is looked up
    // again as кітап. The result is negative if that is unknown too.
    QString devoiced = stem.toString();
    devoiced.back() = QChar(voiceless);
    return m_lexicon.lookupLexiconWord(devoiced);
}

// Works on a copy of the stem and changes at most its last letter before the ending is added. An
// empty ending returns the stem unchanged.
QString Zaze2KzMorphology::attachKazakhSuffixWithConsonantAssimilation(QStringView stem, QStringView ending)
{
    QString out = stem.toString();
    const bool vowelEnding = !ending.isEmpty() && (ending.front() == u'ы' || ending.front() == u'і');
    // A soft sign is not written before і (медаль, медалі), whatever the stem's length.
    if (stem.endsWith(u'ь') && !ending.isEmpty() && ending.front() == u'і') {
        out.chop(1);
    } else if (stem.size() >= 2 && vowelEnding) {
        // Turns кітап and ым into кітабым. Only к has exceptions, after н and р, so парк and і
        // give паркі; these tests read the untouched stem, not the copy being edited.
        QChar &last = out.back();
        if (last == u'п')
            last = u'б';
        else if (last == u'қ')
            last = u'ғ';
        else if (last == u'к' && !stem.endsWith(u"нк") && !stem.endsWith(u"рк"))
            last = u'г';
    }
    out.append(ending);
    return out;
}

void Zaze2KzMorphology::generateZazeMorphologicalStemCandidates(
    bool frontMarked, qsizetype wordLength, QStringView skeleton, Zaze2KzCandidateCollector &collector)
{
    // The word and its skeleton have separate lengths, so both are tested. Three skeleton letters
    // leave room for the one-letter ending ى and a two-letter stem.
    if (wordLength < 4 || skeleton.size() < 3)
        return;
    const char16_t last = skeleton.back().unicode();
    if (last < kArabicBase || last - kArabicBase >= 256)
        return;
    for (const ZazeSuffixRule *rule : zazeSuffixesByLastArabic()[last - kArabicBase]) {
        const QStringView ending(rule->ending);
        if (ending.size() > skeleton.size() - 2 || !skeleton.endsWith(ending))
            continue;
        // What remains is matched as a skeleton, not as a spelling, so one entry can stand for
        // several Cyrillic words, and each is tried as a stem.
        const int entry = m_lexicon.findSkeleton(skeleton.first(skeleton.size() - ending.size()));
        if (entry < 0)
            continue;
        const std::span<const int32_t> postings = m_lexicon.skeletonPostings(entry);
        // The minimum is needed because taking more elements than the span holds is undefined; an
        // entry with two postings gives two stems, one with ten gives its first four.
        for (const int32_t stemId : postings.first(std::min<size_t>(postings.size(), kMaxStemsPerRule))) {
            const QString stem = m_lexicon.wordText(stemId);
            // A word with an explicit front marker cannot come from a stem that has no front
            // vowel, so such stems are dropped before any form is built.
            if (stem.size() < 2 || (frontMarked && !Zaze2KzLetterRules::hasFrontVowel(stem)))
                continue;
            // Only the last syllable counts: кітап begins with a front vowel but ends in a back
            // one, so the rule for ى gives it ы, and the join below yields кітабы.
            const QStringView suffix(Zaze2KzLetterRules::isWordLastSyllableFront(stem) ? rule->front : rule->back);
            QString form = attachKazakhSuffixWithConsonantAssimilation(stem, suffix);
            const int casing = rule->lowercaseForm ? 0 : m_lexicon.casingClass(stemId);
            const int frequency = m_lexicon.frequencyClass(stemId);
            const int formId = m_lexicon.lookupLexiconWord(form);
            // An inflected form that the lexicon lacks is registered under its stem's id, with the
            // lower prior. Its frequency class is the stem's less 12 but at least 1: 40 becomes
            // 28, and 10 becomes 1.
            if (formId < 0) {
                collector.registerCandidate(std::move(form), stemId, casing, std::max(1, frequency - 12),
                    rule->lowercaseForm, kUnknownFormPrior);
                continue;
            }
            const int formCasing = m_lexicon.casingClass(formId);
            const int formFrequency = m_lexicon.frequencyClass(formId);
            // A listed form normally uses its own casing class. A stem of class 1 with four or
            // more letters overrides it when the form's class is not 0, or when the form's
            // frequency class is more than 18 below the stem's: with a stem at 40, a form at 21
            // takes class 1, while one at 22 with casing class 0 keeps 0.
            const bool nameStem = !rule->lowercaseForm && casing == 1 && stem.size() >= 4
                && (formCasing != 0 || formFrequency + 18 < frequency);
            collector.registerCandidate(std::move(form), formId, nameStem ? 1 : formCasing, formFrequency,
                rule->lowercaseForm, kLexiconFormPrior);
        }
    }
}
