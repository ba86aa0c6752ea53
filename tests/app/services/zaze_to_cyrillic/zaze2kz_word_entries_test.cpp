/*
 * Checks the steps that turn one Zaze word into scored Cyrillic candidates, on tiny engines with
 * random weights. A word's skeleton finds lexicon postings and stems, the morphology adds endings
 * to those stems, and the collector merges equal texts into the candidates of a word entry. The
 * last tests cover the decision that follows: how much of a single-candidate word the network
 * still has to evaluate. Tests that need an engine build their own, so its scratch buffer and
 * entry cache never carry over; only the constant morphology lexicon is shared.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_candidate_collector.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_truecaser.h"
#include "tests/app/services/zaze_to_cyrillic/zaze2kz_test_lexicon.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The words are chosen to collide or to tempt the rules: ол and өл share a skeleton, алматы has
// the casing class of a name, and the one-letter а would be a stem of ады if stems that short were
// allowed. Class 0 for ол and өл removes the frequency term from their priors.
const TestLexicon &morphologyLexicon()
{
    static const TestLexicon lexicon {{
        {u"а"_s},
        {u"алматы"_s, 1, 120},
        {u"банк"_s, 0, 90},
        {u"кітап"_s, 0, 150},
        {u"ол"_s, 0, 0},
        {u"өл"_s, 0, 0},
        {u"қазақ"_s, 0, 180},
    }};
    return lexicon;
}

std::vector<QString> texts(const PrebuiltWordEntry &entry)
{
    std::vector<QString> out;
    for (const PrebuiltCandidate &c : entry.prebuiltCandidates)
        out.push_back(c.text);
    return out;
}
} // namespace

TEST(Zaze2KzLexicon, Fnv1a64OverUtf8InHalves)
{
    const auto engine = testZaze2KzEngine({});
    Zaze2KzLexicon &lexicon = engine->lexicon();
    // The empty text leaves the hash at the FNV-1a offset basis, which also fixes the order of the
    // halves: upper 32 bits first. skeletonKey must give the same value joined into 64 bits, since
    // the bundle's keys are made with it.
    EXPECT_EQ(lexicon.fnv1a64Utf8(u""), (Zaze2KzLexicon::KeyHalves {0xcbf29ce4u, 0x84222325u}));
    EXPECT_EQ(lexicon.fnv1a64Utf8(u"a"), (Zaze2KzLexicon::KeyHalves {0xaf63dc4cu, 0x8601ec8cu}));
    EXPECT_EQ(Zaze2KzLexicon::skeletonKey(u"a"), 0xaf63dc4c8601ec8cull);
}

TEST(Zaze2KzLexicon, Utf8ScratchEncoding)
{
    const auto engine = testZaze2KzEngine({});
    Zaze2KzLexicon &lexicon = engine->lexicon();
    // Surrogates are the edge cases. A valid pair becomes one four-byte sequence, while a lone
    // half is encoded as if it were an ordinary code point: 0xD800 splits into the bits 1101,
    // 100000 and 000000, giving ED A0 80. The letter after a lone half must survive.
    const struct {
        const char *name;
        QString text;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"empty", QString(), {}},
        {"ascii", u"a"_s, {0x61}},
        {"kazakhLetter", u"ә"_s, {0xD3, 0x99}},
        {"zazeLetter", u"ە"_s, {0xDB, 0x95}},
        {"surrogatePair", u"\U0001F600"_s, {0xF0, 0x9F, 0x98, 0x80}},
        {"loneHighSurrogate", QString(QChar(0xD800)), {0xED, 0xA0, 0x80}},
        {"loneLowSurrogate", QString(QChar(0xDC01)) + u'a', {0xED, 0xB0, 0x81, 0x61}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const int length = lexicon.encodeUtf8Scratch(row.text);
        // The scratch buffer is longer than the text and keeps bytes of earlier calls, so only the
        // returned length marks what is valid.
        EXPECT_EQ(std::vector<uint8_t>(lexicon.scratch().begin(), lexicon.scratch().begin() + length), row.bytes);
    }
    const QString longText(300, u'ә'); // past the initial 512 bytes
    EXPECT_EQ(lexicon.encodeUtf8Scratch(longText), 600);
    // Each ә takes two bytes, so 600 are written; the buffer must end up at least twice that,
    // which doubling 512 once to 1024 would not reach.
    EXPECT_GE(lexicon.scratch().size(), 1200u);
}

TEST(Zaze2KzLexicon, ExactLookupByUtf8Order)
{
    const auto engine = testZaze2KzEngine(morphologyLexicon());
    Zaze2KzLexicon &lexicon = engine->lexicon();
    for (const QString &word : {u"а"_s, u"банк"_s, u"кітап"_s, u"ол"_s, u"өл"_s, u"қазақ"_s}) {
        const int id = lexicon.lookupLexiconWord(word);
        ASSERT_GE(id, 0) << word.toStdString();
        EXPECT_EQ(lexicon.wordText(id), word);
    }
    // Misses at different places of the search: the empty text sorts before every word, кіта is a
    // prefix of an entry and кітапа extends one, and ә (D3 99) falls between қазақ and өл.
    for (const QString &absent : {QString(), u"б"_s, u"кіта"_s, u"кітапа"_s, u"ә"_s})
        EXPECT_EQ(lexicon.lookupLexiconWord(absent), -1) << absent.toStdString();
}

TEST(Zaze2KzMorphology, AnalysisFindsKnownStems)
{
    const auto engine = testZaze2KzEngine(morphologyLexicon());
    Zaze2KzMorphology &morphology = engine->morphology();
    // A recognised word takes the frequency class of its stem unchanged, and its casing class too
    // unless the ending makes a lowercase form: алматылық keeps 120 but drops from class 1 to 0.
    // An unrecognised word reports casing 0 and frequency 10.
    const struct {
        const char *name;
        QString word;
        bool recognised;
        bool lowercaseForm;
        int casingClass;
        int frequencyClass;
    } rows[] = {
        {"genitiveEnding", u"кітаптың"_s, true, false, 0, 150},
        {"voicedStemFoundDevoiced", u"кітабы"_s, true, false, 0, 150},
        {"nameKeepsCasing", u"алматыда"_s, true, false, 1, 120},
        {"lowercaseFormDropsNameCasing", u"алматылық"_s, true, true, 0, 120},
        {"twoLetterWord", u"ды"_s, false, false, 0, 10},
        {"stemMustKeepTwoLetters", u"ады"_s, false, false, 0, 10},
        {"notCyrillic", u"kitap"_s, false, false, 0, 10},
        {"unknownStem", u"үйдің"_s, false, false, 0, 10},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Zaze2KzMorphology::Analysis a = morphology.analyzeKazakhMorphology(row.word);
        EXPECT_EQ(a.recognised, row.recognised);
        EXPECT_EQ(a.lowercaseForm, row.lowercaseForm);
        EXPECT_EQ(a.casingClass, row.casingClass);
        EXPECT_EQ(a.frequencyClass, row.frequencyClass);
    }
}

TEST(Zaze2KzMorphology, EndingAttachment)
{
    // A final п, қ or к after a vowel is voiced before a vowel ending, as in кітап + ы = кітабы.
    // It stays after a consonant (банкы, паркі), before a consonant ending (кітаптың), and when it
    // is the whole stem (пы).
    const struct {
        const char *stem;
        const char *ending;
        const char *word;
    } rows[] = {
        {"кітап", "ы", "кітабы"},
        {"қонақ", "ы", "қонағы"},
        {"жүрек", "і", "жүрегі"},
        {"банк", "ы", "банкы"},
        {"парк", "і", "паркі"},
        {"кітап", "тың", "кітаптың"},
        {"медаль", "і", "медалі"}, // the soft sign is not written before і
        {"медаль", "дар", "медальдар"},
        {"п", "ы", "пы"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(Zaze2KzMorphology::attachKazakhSuffixWithConsonantAssimilation(
                      QString::fromUtf8(row.stem), QString::fromUtf8(row.ending)),
            QString::fromUtf8(row.word));
    }
}

TEST(Zaze2KzMorphology, ZazeEndingsProposeStemForms)
{
    const auto engine = testZaze2KzEngine(morphologyLexicon());
    Zaze2KzLexicon &lexicon = engine->lexicon();
    // Each call fills a fresh collector and returns its entries by value, so results neither mix
    // nor refer to the destroyed collector. The front marker and the length are taken from the
    // spelling as written and passed beside the skeleton.
    const auto generate = [&](const QString &zaze) {
        Zaze2KzCandidateCollector collector;
        const QString skeleton = Zaze2KzLetterRules::normalizeZazeSkeleton(zaze);
        engine->morphology().generateZazeMorphologicalStemCandidates(
            Zaze2KzLetterRules::hasExplicitZazeFrontMarker(zaze), zaze.size(), skeleton, collector);
        return collector.entries();
    };

    // The inflected form is not a lexicon word itself, so the candidate carries the id of its stem
    // кітап, and a frequency class 12 below the stem's: 150 becomes 138.
    const auto genitive = generate(u"كىتاپتىڭ"_s);
    ASSERT_EQ(genitive.size(), 1u);
    EXPECT_EQ(genitive[0].first, u"кітаптың"_s);
    EXPECT_EQ(genitive[0].second.lexiconId, lexicon.lookupLexiconWord(u"кітап"));
    EXPECT_EQ(genitive[0].second.frequencyClass, 150 - 12);
    EXPECT_DOUBLE_EQ(genitive[0].second.prior, 1.45);

    EXPECT_TRUE(generate(u"كىتابى"_s).empty()); // Zaze writes the voiced б, which no stem skeleton lists
    ASSERT_EQ(generate(u"قازاقتى"_s).size(), 1u);
    EXPECT_EQ(generate(u"قازاقتى"_s)[0].first, u"қазақты"_s);
    EXPECT_TRUE(generate(u"ءقازاقتى"_s).empty()); // front-marked: a stem without a front vowel is not proposed

    // Both stems of one skeleton, each with the ending that agrees with its vowel.
    const auto past = generate(u"ولدى"_s);
    ASSERT_EQ(past.size(), 2u);
    EXPECT_EQ(past[0].first, u"олды"_s);
    EXPECT_EQ(past[1].first, u"өлді"_s);
    EXPECT_TRUE(generate(u"ولى"_s).empty()); // words under four letters are not split
}

TEST(Zaze2KzCandidateCollector, MergesRepeatedTexts)
{
    // Entries keep the order of first registration, which is why they can be checked by index. On
    // a repeated text the larger prior, casing class and frequency class win whichever call
    // brought them, and the lowercase flag stays set once any call sets it: ала ends with prior
    // 1.0 from the first call but class 3 from the second.
    Zaze2KzCandidateCollector collector;
    collector.registerCandidate(u"ала"_s, -1, 0, 10, false, 1.0);
    collector.registerCandidate(u"ала"_s, 7, 3, 40, true, 0.5);
    collector.registerCandidate(QString(), 1, 0, 10, false, 9.0); // ignored
    collector.registerCandidate(u"бала"_s, 2, 2, 90, false, -1.0);
    collector.registerCandidate(u"бала"_s, 3, 1, 10, false, 2.0);
    collector.registerCandidate(u"сатбаевтың"_s, -1, 0, 10, false, 0.0);
    const auto &entries = collector.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, u"ала"_s);
    EXPECT_EQ(entries[0].second.lexiconId, 7); // a missing id takes the new one
    EXPECT_EQ(entries[0].second.casingClass, 3);
    EXPECT_EQ(entries[0].second.frequencyClass, 40);
    EXPECT_TRUE(entries[0].second.lowercaseForm);
    EXPECT_DOUBLE_EQ(entries[0].second.prior, 1.0);
    EXPECT_EQ(entries[1].second.lexiconId, 2); // a known id stays
    EXPECT_EQ(entries[1].second.casingClass, 2); // abbreviation wins over a name
    EXPECT_EQ(entries[1].second.frequencyClass, 90);
    EXPECT_DOUBLE_EQ(entries[1].second.prior, 2.0);
    EXPECT_EQ(entries[2].first, u"сәтбаевтың"_s); // the surname's misspelling is mended and named
    EXPECT_EQ(entries[2].second.casingClass, 1);
}

TEST(Zaze2KzWordEntries, EntriesFromPostingsStemsAndTransliteration)
{
    const auto engine = testZaze2KzEngine(morphologyLexicon());
    Zaze2KzWordEntries &entries = engine->wordEntries();

    // A front-marked word: the front reading gains, the back one loses; the transliteration merges into өл.
    const auto front = entries.buildWordEntry(u"ٶل");
    ASSERT_EQ(texts(*front), (std::vector<QString> {u"ол"_s, u"өл"_s}));
    // With frequency class 0 only the fixed terms remain. Against the 2.2 that the unmarked қазақ
    // below gets on top of its frequency term, the back reading is 4.5 lower and the front one 1.5
    // higher. The weaker candidate still stands first, so position is not rank.
    EXPECT_DOUBLE_EQ(front->prebuiltCandidates[0].prior, -2.3);
    EXPECT_DOUBLE_EQ(front->prebuiltCandidates[1].prior, 3.7);
    // Two readings compete here, so nothing is resolved in advance.
    EXPECT_TRUE(front->resolvedCandidates.empty());

    // The posting and the transliteration are one candidate, resolved by its prior.
    const auto single = entries.buildWordEntry(u"قازاق");
    ASSERT_EQ(texts(*single), (std::vector<QString> {u"қазақ"_s}));
    // The frequency term is 180 * 0.24 / 18 = 2.4, which makes the prior 4.6.
    EXPECT_DOUBLE_EQ(single->prebuiltCandidates[0].prior, 180 * 0.24 / 18 + 2.2);
    ASSERT_EQ(single->resolvedCandidates.size(), 1u);
    EXPECT_EQ(single->resolvedCandidates[0].text, u"қазақ"_s);
    EXPECT_DOUBLE_EQ(single->resolvedCandidates[0].score, single->prebuiltCandidates[0].prior);

    // A stem form, then the transliteration read through its stem.
    const auto inflected = entries.buildWordEntry(u"كىتاپتىڭ");
    ASSERT_EQ(texts(*inflected), (std::vector<QString> {u"кітаптың"_s, u"кітаптің"_s}));
    // The stem form scores 1.84 + 1.45 = 3.29 with its reduced class 138. The transliteration is
    // analysed back to кітап and keeps the full 150, but with the smaller bonus it reaches only
    // 2.0 + 1.0 = 3.0.
    EXPECT_DOUBLE_EQ(inflected->prebuiltCandidates[0].prior, 138 * 0.24 / 18 + 1.45);
    EXPECT_DOUBLE_EQ(inflected->prebuiltCandidates[1].prior, 150 * 0.24 / 18 + 1.0);
    EXPECT_FALSE(inflected->isOov);
}

TEST(Zaze2KzWordEntries, WordWithoutPostingOrStemIsOutOfLexicon)
{
    // кітап is listed only under another spelling, so its own Zaze form finds nothing, although the
    // transliteration of that form is the lexicon word.
    const auto engine = testZaze2KzEngine({{{u"кітап"_s, 0, 150, u"كيتاپ"_s}}});
    const auto entry = engine->wordEntries().buildWordEntry(u"كىتاپ");
    // This compares identity: words that find nothing get the one shared out-of-lexicon entry, not
    // an equal copy.
    EXPECT_EQ(entry, Zaze2KzWordEntries::oovEntry());
    EXPECT_TRUE(entry->isOov);
    EXPECT_TRUE(entry->prebuiltCandidates.empty());
}

TEST(Zaze2KzWordEntries, CacheReturnsTheSameEntryAndEmptiesWhenFull)
{
    const auto engine = testZaze2KzEngine(morphologyLexicon());
    Zaze2KzWordEntries &entries = engine->wordEntries();
    const auto first = entries.getOrBuildWordEntry(u"قازاق"_s);
    EXPECT_EQ(entries.getOrBuildWordEntry(u"قازاق"_s), first);
    // Starting at 1 leaves room for the word already cached, so the loop fills the cache exactly
    // to its limit without emptying it. Each numbered spelling is distinct and takes a slot of its
    // own.
    for (int i = 1; i < Zaze2KzWordEntries::kMaxCachedEntries; ++i)
        entries.getOrBuildWordEntry(u"ب"_s + QString::number(i));
    EXPECT_EQ(entries.cachedCount(), Zaze2KzWordEntries::kMaxCachedEntries);
    EXPECT_EQ(entries.getOrBuildWordEntry(u"قازاق"_s), first); // still cached
    entries.getOrBuildWordEntry(u"جاڭا"_s);
    EXPECT_EQ(entries.cachedCount(), 1); // emptied before the new word was stored
    // Holding first keeps the old entry alive after the cache drops it, so the rebuilt one cannot
    // land at the same address and the comparison is reliable.
    EXPECT_NE(entries.getOrBuildWordEntry(u"قازاق"_s), first); // rebuilt
}

TEST(Zaze2KzWordEntries, NeuralEvaluationLengthOfSingleCandidateWords)
{
    const auto engine = testZaze2KzEngine({{{u"абай"_s, 3}, {u"бол"_s}, {u"ата"_s}}},
        /*seed*/ 5);
    Zaze2KzLexicon &lexicon = engine->lexicon();
    const int abai = lexicon.lookupLexiconWord(u"абай");
    const int bol = lexicon.lookupLexiconWord(u"бол");
    // Makes an entry with exactly one candidate by hand, so a row controls the id and classes
    // directly. The surname flag is the exception: it is computed from the spelling, which is how
    // ахметов is spared with casing class 0.
    const auto entryOf = [](QString text, int id, int casing, int frequency, bool lowercaseForm = false) {
        auto entry = std::make_shared<PrebuiltWordEntry>();
        const bool surname = Zaze2KzTruecaser::looksLikeKazakhSurnameOrPatronymic(text);
        entry->prebuiltCandidates.push_back({text, id, casing, frequency, lowercaseForm, surname, 0.0});
        return Zaze2KzWordEntries::Entry(entry);
    };
    const auto span = [](qsizetype length, bool sentenceStart = false, bool hyphen = false) {
        return WordSpanInfo {0, length, QString(), sentenceStart, hyphen};
    };
    // A result of 0 spares word k the network; otherwise it is the length to evaluate. A frequent
    // ordinary word (class 200) is spared, but not at a sentence start. At class 100 a four-letter
    // word is evaluated whole and a seven-letter one only for 2, and there a sentence start brings
    // 0 instead. For the ambiguous casing class 3 the next word decides: the title ата settles it,
    // бол or an unknown word does not.
    const struct {
        const char *name;
        std::vector<WordSpanInfo> spans;
        std::vector<Zaze2KzWordEntries::Entry> entries;
        size_t k;
        int length;
    } rows[] = {
        {"frequentOrdinaryWord", {span(4)}, {entryOf(u"жаңа"_s, 1, 0, 200)}, 0, 0},
        {"sameAtSentenceStart", {span(4, true)}, {entryOf(u"жаңа"_s, 1, 0, 200)}, 0, 4},
        {"shortWordWholeLength", {span(4)}, {entryOf(u"жаңа"_s, 1, 0, 100)}, 0, 4},
        {"abbreviation", {span(3)}, {entryOf(u"ққс"_s, 1, 2, 10)}, 0, 0},
        {"afterAbbreviationAndHyphen", {span(3), span(6, false, true)},
            {entryOf(u"ққс"_s, 1, 2, 10), entryOf(u"тардың"_s, -1, 0, 10)}, 1, 0},
        {"longOrdinaryWord", {span(7)}, {entryOf(u"кітаптар"_s, 1, 0, 100)}, 0, 2},
        {"longLowercaseForm", {span(7)}, {entryOf(u"кітапшы"_s, 1, 0, 100, true)}, 0, 0},
        {"longWordAtSentenceStart", {span(7, true)}, {entryOf(u"кітаптар"_s, 1, 0, 100)}, 0, 0},
        {"name", {span(7)}, {entryOf(u"алматыда"_s, 1, 1, 100)}, 0, 0},
        {"surnameShape", {span(8)}, {entryOf(u"ахметов"_s, -1, 0, 10)}, 0, 0},
        {"ambiguousNameAlone", {span(6)}, {entryOf(u"абайды"_s, abai, 3, 100)}, 0, 2},
        {"ambiguousNameBeforeTitle", {span(6), span(3)},
            {entryOf(u"абайды"_s, abai, 3, 100), entryOf(u"ата"_s, 2, 0, 100)}, 0, 0},
        {"ambiguousNameBeforeOrdinaryWord", {span(6), span(3)},
            {entryOf(u"абайды"_s, abai, 3, 100), entryOf(u"бол"_s, bol, 0, 100)}, 0, 2},
        {"ambiguousNameBeforeOutOfLexiconWord", {span(6), span(3)},
            {entryOf(u"абайды"_s, abai, 3, 100), Zaze2KzWordEntries::oovEntry()}, 0, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(engine->wordEntries().getSingleCandidateNeuralEvalLength(row.spans, row.entries, row.k), row.length);
    }
}

TEST(Zaze2KzWordEntries, LearnedPairsSpareTheNeuralPass)
{
    const auto engine = testZaze2KzEngine(
        {{{u"абайдың"_s, 3}, {u"жолы"_s}, {u"ұлы"_s}}, {}, {{u"ұлы"_s, u"абайдың"_s}}, {{u"абайдың"_s, u"жолы"_s}}});
    Zaze2KzLexicon &lexicon = engine->lexicon();
    // Pair keys are packed from word ids, so the candidates need their real lexicon ids for a
    // learned pair to be found.
    const auto entryOf = [&](const QString &text, int casing) {
        auto entry = std::make_shared<PrebuiltWordEntry>();
        entry->prebuiltCandidates.push_back({text, lexicon.lookupLexiconWord(text), casing, 100, false, false, 0.0});
        return Zaze2KzWordEntries::Entry(entry);
    };
    const std::vector<WordSpanInfo> spans(2, WordSpanInfo {0, 7, QString(), false, false});
    const std::vector<Zaze2KzWordEntries::Entry> after {entryOf(u"ұлы"_s, 0), entryOf(u"абайдың"_s, 3)};
    const std::vector<Zaze2KzWordEntries::Entry> before {entryOf(u"абайдың"_s, 3), entryOf(u"жолы"_s, 0)};
    // Pairs are directional. The lexicon holds ұлы followed by абайдың, so the reverse order
    // matches nothing and the name still needs 2 letters evaluated.
    const std::vector<Zaze2KzWordEntries::Entry> neither {entryOf(u"абайдың"_s, 3), entryOf(u"ұлы"_s, 0)};
    EXPECT_EQ(engine->wordEntries().getSingleCandidateNeuralEvalLength(spans, after, 1), 0);
    EXPECT_EQ(engine->wordEntries().getSingleCandidateNeuralEvalLength(spans, before, 0), 0);
    EXPECT_EQ(engine->wordEntries().getSingleCandidateNeuralEvalLength(spans, neither, 0), 2);
}
