/*
 * Checks the text polishing driven by a JSON knowledge pack: spacing, fixed rewrites, typo splits,
 * compounds, acronyms, hotwords, names and sentence capitals. The polishing cases share one small
 * pack and compare whole output strings, so a case also shows how the rules interact. Separate
 * tests cover the splitting of punctuation from a word, duplicate entries, and the refusal of
 * malformed JSON while the pack is being constructed.
 */
#include "host/asr/vospel_knowledge_pack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
// The span only views the string's bytes. In samplePack that string is a temporary which dies once
// the pack is built, so the pack must own whatever it keeps.
VospelKnowledgePack packOf(const std::string &json)
{
    return VospelKnowledgePack(std::span(reinterpret_cast<const std::uint8_t *>(json.data()), json.size()));
}

const VospelKnowledgePack &samplePack()
{
    // Built once, on the first call. Some entries are there to be ignored: a typo key with a
    // capital, split lists of one or three parts, and compounds that are not exactly two
    // hyphenated words.
    static const VospelKnowledgePack pack = packOf(R"({
        "properNouns": ["Алматы", "Қазақстан"],
        "acronyms": ["ПРС", "ПР", "Ж", "ҚР"],
        "hyphenatedCompounds": ["аб-вг", "аб-вг-де", "ен-жо ли"],
        "homonyms": {"ақ": {"proper": "Ақ", "left": ["Мұхтар"], "right": ["орда"]}},
        "alwaysSplitTypos": {"абвгд": ["абв", "гд"], "Ежз": ["е", "жз"], "жзи": ["жзи"], "клм": ["к", "л", "м"]}
    })");
    return pack;
}

struct PolishCase {
    const char *name;
    std::string text;
    // A phrase is used piece by piece, without its punctuation and with each piece's own casing:
    // "«Мұхтар» ӘУЕЗОВ" supplies "Мұхтар" and "ӘУЕЗОВ". "Ы!" leaves a single character and has no
    // effect.
    std::vector<std::string> hotwords;
    // Sentence starts get a capital, so many inputs begin with "біз" to put the word under test
    // mid-sentence, where a capital can only come from the rule being tested.
    std::string expected;
};
} // namespace

TEST(VospelKnowledgePack, PolishesTexts)
{
    // Some results depend on neighbours. "ғой" removes a single full stop before it, but after
    // "..." or "?" it starts a new sentence. "аб вг" merges only with no comma or quote in
    // between. "ақ" is capitalised beside a listed left or right word, or at a sentence start.
    // Acronyms take a hyphen before a suffix, "прсның" becoming "ПРС-ның", though the one-letter
    // "Ж" does not. The surname rule needs five characters: "салов" changes, "алов" stays.
    const PolishCase cases[] = {
        {"onlyWhitespace", " \n\t\u2028 ", {}, ""},
        {"whitespaceRunsBecomeSingleSpaces", "  біз\n\n келдік \t  ", {}, "Біз келдік"},
        {"fixedRewriteInsideWords", "жолтағы басқаша", {}, "Жолтабша"},
        {"fixedRewriteIgnoresCase", "біз ЖолТАҒЫ  БАСҚАША", {}, "Біз ЖолтабША"},
        {"phraseBeforePunctuationStays", "тағы басқа.", {}, "Тағы басқа."},
        {"phraseBeforeWordStays", "тағы басқа да", {}, "Тағы басқа да"},
        {"typoSplitKeepsCapitalAndPunctuation", "біз «Абвгд», деді", {}, "Біз «Абв гд», деді"},
        {"typoKeyWithCapitalNeverMatches", "біз ежз Ежз", {}, "Біз ежз Ежз"},
        {"typoListOfOneOrThreeIgnored", "біз жзи клм", {}, "Біз жзи клм"},
        {"compoundMerged", "біз аб вг.", {}, "Біз аб-вг."},
        {"compoundTakesFirstCapital", "біз Аб вг", {}, "Біз Аб-вг"},
        {"compoundNotOverComma", "біз аб, вг", {}, "Біз аб, вг"},
        {"compoundNotOverQuote", "біз аб «вг", {}, "Біз аб «вг"},
        {"compoundOfThreeNeverFormed", "біз аб вг де", {}, "Біз аб-вг де"},
        {"compoundWithSpaceNeverMatches", "біз ен жо ли", {}, "Біз ен жо ли"},
        {"encliticJoinsSentenceBefore", "ол келді. ғой", {}, "Ол келді ғой"},
        {"encliticAfterEllipsisCapitalised", "ол келді... ғой", {}, "Ол келді... Ғой"},
        {"encliticAfterQuestionCapitalised", "ол келді? ғой", {}, "Ол келді? Ғой"},
        {"encliticFirstWordCapitalised", "ғой", {}, "Ғой"},
        {"sentenceEndsAfterEllipsisCharacter", "ол келді… біз", {}, "Ол келді… Біз"},
        {"inflectedAcronyms", "біз прсның прсда прда", {}, "Біз ПРС-ның ПРС-да ПР-да"},
        {"oneLetterPlusSuffixIsNoAcronym", "біз жда жтың", {}, "Біз жда жтың"},
        {"acronymAnywhere", "қр біз қр", {}, "ҚР біз ҚР"},
        {"hotwordBeforeAcronym", "біз прс", {"Прс"}, "Біз Прс"},
        {"hotwordPiecesOfPhrase", "біз мұхтар әуезов", {"«Мұхтар» ӘУЕЗОВ"}, "Біз Мұхтар ӘУЕЗОВ"},
        {"hotwordOfOneCharacterIgnored", "біз ы", {"Ы!"}, "Біз ы"},
        {"homonymByLeftWord", "мұхтар ақ келді", {}, "Мұхтар Ақ келді"},
        {"homonymByRightWord", "біз ақ орда", {}, "Біз Ақ орда"},
        {"homonymOtherwiseLowerCase", "біз Ақ қағаз", {}, "Біз ақ қағаз"},
        {"homonymAtSentenceStart", "ақ қағаз", {}, "Ақ қағаз"},
        {"properNoun", "біз алматыда алматы.", {}, "Біз алматыда Алматы."},
        {"surnameWithUly", "біз ЖАНҰЛЫ", {}, "Біз Жанұлы"},
        {"surnameShortest", "біз салов", {}, "Біз Салов"},
        {"surnameStopWord", "біз слова", {}, "Біз слова"},
        {"noSurnameOfFourCharacters", "біз алов", {}, "Біз алов"},
        {"dashUsesSentenceStart", "— біз келдік", {}, "— біз келдік"},
        {"punctuationOnlyWordHasNoTrailingPart", "—. біз", {}, "—. біз"},
    };
    for (const PolishCase &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(samplePack().polish(row.text, row.hotwords), row.expected);
    }
}

TEST(VospelKnowledgePack, SplitsPunctuationFromTheCore)
{
    // A word made only of punctuation goes wholly into leading. An inner hyphen stays in the core,
    // and so does a combining accent, which belongs to the letter before it.
    const struct {
        const char *word;
        const char *leading;
        const char *core;
        const char *trailing;
    } rows[] = {{"«Алматы»,", "«", "Алматы", "»,"}, {"—", "—", "", ""}, {"әр-түрлі", "", "әр-түрлі", ""},
        {"(5-ші).", "(", "5-ші", ")."}, {"", "", "", ""}, {"қ\u0301!", "", "қ\u0301", "!"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.word);
        const VospelKnowledgePack::SplitWord split = VospelKnowledgePack::splitPunct(row.word);
        EXPECT_EQ(split.leading, row.leading);
        EXPECT_EQ(split.core, row.core);
        EXPECT_EQ(split.trailing, row.trailing);
    }
}

TEST(VospelKnowledgePack, LaterEntriesWinAndKeysAreLowerCased)
{
    // Both spellings share the lower-cased key "алматы", so the second replaces the first. The
    // empty sections are needed because a pack lacking a key is refused.
    const VospelKnowledgePack pack = packOf(R"({"properNouns": ["алматы", "АлмаТы"], "acronyms": [],
        "hyphenatedCompounds": [], "homonyms": {}, "alwaysSplitTypos": {}})");
    EXPECT_EQ(pack.polish("біз АЛМАТЫ", {}), "Біз АлмаТы");
}

TEST(VospelKnowledgePack, RefusesMalformedPacks)
{
    // Apart from the truncated first row, each pack is valid JSON with one fault in its structure.
    // A typo value that is no list is refused, whereas a list of the wrong length is merely
    // ignored when polishing.
    const struct {
        const char *name;
        const char *json;
    } rows[] = {
        {"notJson", "{"},
        {"missingKey", R"({"properNouns": [], "acronyms": [], "hyphenatedCompounds": [], "homonyms": {}})"},
        {"wrongListType", R"({"properNouns": "Алматы", "acronyms": [], "hyphenatedCompounds": [], "homonyms": {},
            "alwaysSplitTypos": {}})"},
        {"numberInList", R"({"properNouns": [1], "acronyms": [], "hyphenatedCompounds": [], "homonyms": {},
            "alwaysSplitTypos": {}})"},
        {"homonymsNotObject", R"({"properNouns": [], "acronyms": [], "hyphenatedCompounds": [], "homonyms": [],
            "alwaysSplitTypos": {}})"},
        {"homonymWithoutLeft", R"({"properNouns": [], "acronyms": [], "hyphenatedCompounds": [],
            "homonyms": {"ақ": {"proper": "Ақ", "right": []}}, "alwaysSplitTypos": {}})"},
        {"typoValueNotList", R"({"properNouns": [], "acronyms": [], "hyphenatedCompounds": [], "homonyms": {},
            "alwaysSplitTypos": {"аб": "а б"}})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The library's parse, type and missing-key errors all derive from this exception class,
        // so one check covers every row.
        EXPECT_THROW(packOf(row.json), nlohmann::json::exception);
    }
}
