/*
 * Checks the full path from a text to its ZelmoraTtsPhonemized, which holds two parallel lists:
 * token ids and stress values. A non-empty result starts with <bos> (1) and ends with <eos> (2).
 * The stress list marks stressed phonemes with 1, except that its first slot carries a code for
 * the whole utterance when punctuation prosody is on. Most tests compare the readable form made by
 * the testing struct, while a few check raw ids. English expectations hold only while no lexicon
 * is loaded, which the fixture ensures.
 */
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "tests/app/services/read_aloud/zelmora_tts_g2p_phonemizer_testing.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using T = ZelmoraTtsG2pPhonemizerTesting;
using Options = ZelmoraTtsG2p::PhonemizeOptions;

namespace {

ZelmoraTtsPhonemized phonemizeText(const QString &text, Options options = {})
{
    return ZelmoraTtsG2p::phonemize(text, options);
}

constexpr Options kProsody {.punctuationProsody = true};

// The lexicon is static state, so it is cleared before a test to get the letter rules and again
// afterwards so that nothing loaded here reaches other tests.
class ZelmoraTtsG2pPhonemize : public ::testing::Test {
protected:
    // English words go by the letter rules unless a test loads a lexicon.
    void SetUp() override { T::forgetLexicon(); }
    void TearDown() override { T::forgetLexicon(); }
};

TEST(ZelmoraTtsG2pSymbols, TableHasTheModelsCodePoints)
{
    const QHash<QString, int> &ids = ZelmoraTtsG2p::symbolToId();
    EXPECT_EQ(ids.size(), 86);
    const struct {
        const char16_t *symbol;
        int id;
    } rows[] = {{u"<pad>", 0}, {u"<eos>", 2}, {u"<unk>", 4}, {u",", 5}, {u"\"", 11}, {u"'", 12}, {u"\u2014", 15},
        {u"\u2026", 16}, {u"p", 17}, {u"\u0261", 22}, {u"\u03B8", 25}, {u"t\u0283", 39}, {u"i\u02D0", 49},
        {u"\u0251\u02D0\u0279", 66}, {u"a\u026A\u025A", 72}, {u"n\u0329", 75}, {u"q", 76}, {u"ts", 80}, {u"\u026F", 84},
        {u"\u0251", 85}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        // The default of -1 is needed because 0 is a real id, that of <pad>, and would hide a
        // missing symbol.
        EXPECT_EQ(ids.value(QString::fromUtf16(row.symbol), -1), row.id);
    }
    EXPECT_FALSE(ids.contains(u"g"_s)); // the model's g is U+0261
}

// Ids 27, 51, 35, 50, 32 are s æ l ɛ m, 5 is the comma and 8 the exclamation mark. The stress
// values of 1 at positions 4 and 9 fall on the ɛ of both words, their last vowel. No space token
// stands between the comma and the next word.
TEST_F(ZelmoraTtsG2pPhonemize, GreetingGivesTheModelsIdsAndStress)
{
    const ZelmoraTtsPhonemized result = phonemizeText(u"Сәлем, әлем!"_s);
    EXPECT_EQ(result.tokenIds(), QList<int>({1, 27, 51, 35, 50, 32, 5, 51, 35, 50, 32, 8, 2}));
    EXPECT_EQ(result.stress(), QList<int>({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// A text without a closing mark gets a full stop, but a trailing comma or dash is kept as it is.
// Of the run ?! only the last mark survives. Stress usually falls on the last vowel, but бармаймын
// has it on its first. Spelled letters such as HTML form one word with a single stress, on the
// last letter, and an apostrophe inside a Latin word leaves no token in either mode.
TEST_F(ZelmoraTtsG2pPhonemize, TokensWordsAndMarks)
{
    const struct {
        const char16_t *text;
        bool prosody;
        const char16_t *tokens;
    } rows[] = {
        {u"Мен бармаймын.", false, u"<bos> m ɛ* n <sp> b ɑ* r m ɑ j m ɯ n . <eos>"},
        {u"Ол келді", false, u"<bos> ɔ* l <sp> k ɛ l d ɪ* . <eos>"},
        {u"Ол келді,", false, u"<bos> ɔ* l <sp> k ɛ l d ɪ* , <eos>"},
        {u"Ол келді -", false, u"<bos> ɔ* l <sp> k ɛ l d ɪ* \u2014 <eos>"},
        {u"Не?!", false, u"<bos> n ɛ* ! <eos>"},
        // Repeated marks collapse; no <sp> after a mark; "..." is read as one ellipsis.
        {u"Сәлем!!! Қалайсың...", false, u"<bos> s æ l ɛ* m ! q ɑ l ɑ* j s ɯ ŋ \u2026 <eos>"},
        // Closing a quotation after its full stop keeps the quote only with prosody.
        {u"Ол: \"Келдім.\"", true, u"<bos> ɔ* l : \" k ɛ l d ɪ* m \" . <eos>"},
        {u"Ол: \"Келдім.\"", false, u"<bos> ɔ* l : \" k ɛ l d ɪ* m . <eos>"},
        // An apostrophe inside a Cyrillic word splits it without prosody and is a quote mark with it.
        {u"қала'лар", false, u"<bos> q ɑ l ɑ* <sp> l ɑ* r . <eos>"},
        {u"қала'лар", true, u"<bos> q ɑ l ɑ* \" l ɑ* r . <eos>"},
        {u"don't stop", false, u"<bos> d ɔ* n t <sp> s t ɔ* p . <eos>"},
        {u"don't stop", true, u"<bos> d ɔ* n t <sp> s t ɔ* p . <eos>"},
        // A hyphenated case ending joins its word unstressed; a hyphenated compound is two words.
        {u"Алматы-да", false, u"<bos> ɑ l m ɑ t ɯ* d ɑ . <eos>"},
        {u"қыз-келіншек", false, u"<bos> q ɯ* z <sp> k ɛ l ɪ n ʃ ɛ* k . <eos>"},
        {u"USB-ға", false, u"<bos> j uː ɛ s b iː* ʁ ɑ . <eos>"},
        {u"HTML", false, u"<bos> ɛ j tʃ t iː ɛ m ɛ* l . <eos>"},
        {u"щука", false, u"<bos> ʃ j uː* k ɑ . <eos>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(T::render(phonemizeText(QString::fromUtf16(row.text), {.punctuationProsody = row.prosody})),
            QString::fromUtf16(row.tokens));
    }
}

// Marks alone, or characters that yield no sounds, must give the shared empty value and not a bare
// <bos> <eos> pair.
TEST_F(ZelmoraTtsG2pPhonemize, NothingToSpeakGivesTheEmptyResult)
{
    for (const QString &text : {u""_s, u"..."_s, u"  !?  "_s, u"«»"_s, u"日本"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(phonemizeText(text), ZelmoraTtsPhonemized::empty());
        EXPECT_EQ(phonemizeText(text, kProsody), ZelmoraTtsPhonemized::empty());
    }
}

// The code is worked out from both the options and the text. A heading gives 4, and becomes 5
// either through the word тарау or through isChapter. A question mark counts only together with a
// question word, so the particle бе leaves 0. Without punctuationProsody the code stays 0 even
// when the other four flags are set.
TEST_F(ZelmoraTtsG2pPhonemize, UtteranceCodeOnTheFirstToken)
{
    const struct {
        const char *name;
        const char16_t *text;
        Options options;
        int code;
    } rows[] = {
        {"questionWord", u"Не?!", kProsody, 19},
        {"questionMarkWithoutQuestionWord", u"Келдің бе?", kProsody, 0},
        {"dialogueQuestion", u"— Қайда барасың?", kProsody, 23},
        {"apostropheQuote", u"'Келдім' деді.", kProsody, 11},
        {"headingWithChapterWord", u"Бірінші тарау", {.isHeading = true, .punctuationProsody = true}, 5},
        {"headingAlone", u"Кіріспе", {.isHeading = true, .punctuationProsody = true}, 4},
        {"chapterFlag", u"Кіріспе", {.isChapter = true, .isHeading = true, .punctuationProsody = true}, 5},
        {"segmentFlags", u"Иә", {.isDialogue = true, .isQuote = true, .punctuationProsody = true}, 15},
        {"withoutProsody", u"— Қайда барасың?",
            {.isChapter = true, .isDialogue = true, .isHeading = true, .isQuote = true}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ZelmoraTtsPhonemized result = phonemizeText(QString::fromUtf16(row.text), row.options);
        // Must stop the test here, since calling first() on an empty list is invalid.
        ASSERT_FALSE(result.isEmpty());
        EXPECT_EQ(result.tokenIds().first(), 1);
        EXPECT_EQ(result.stress().first(), row.code);
    }
}

// The same two texts give the codes 23 and 11 in the test above: the leading dash and apostrophe
// affect the utterance code but are not spoken as tokens.
TEST_F(ZelmoraTtsG2pPhonemize, DialogueDashAndQuotesLeaveNoTokens)
{
    EXPECT_EQ(
        T::render(phonemizeText(u"— Қайда барасың?"_s, kProsody)), u"<bos> q ɑ j d ɑ* <sp> b ɑ r ɑ* s ɯ ŋ ? <eos>"_s);
    // The leading apostrophe goes; a later one becomes the double quote; the apostrophe token never appears.
    const ZelmoraTtsPhonemized quoted = phonemizeText(u"'Келдім' деді."_s, kProsody);
    EXPECT_EQ(T::render(quoted), u"<bos> k ɛ l d ɪ* m \" d ɛ d ɪ* . <eos>"_s);
    EXPECT_FALSE(quoted.tokenIds().contains(12));
}

TEST_F(ZelmoraTtsG2pPhonemize, LongChunkIsCutTo510Ids)
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << u"ба"_s; // b ɑ and a <sp>: three tokens a word, 600 in all
    const ZelmoraTtsPhonemized result = phonemizeText(words.join(u' '));
    // The words give 400 phonemes and 199 spaces; with the full stop, <bos> and <eos> that makes
    // 602 ids. The cut must still end in <eos>, so 508 ids remain between the two end tokens, and
    // the stress list must be cut to the same length.
    EXPECT_EQ(result.length(), 510);
    EXPECT_EQ(result.stress().size(), 510);
    EXPECT_EQ(result.tokenIds().last(), 2);
    EXPECT_EQ(result.stress().last(), 0);
}

// Checks rules that hold for any input instead of exact tokens: stray combining marks, lone signs,
// nested quotes, mixed scripts and two surrogate halves kept apart by a letter, so that they form
// no valid pair.
TEST_F(ZelmoraTtsG2pPhonemize, OddTextStillGivesAWellFormedResult)
{
    const QString texts[]
        = {u"\u0301\u0301 ь ъ"_s, u"'''"_s, u"a'b'c' 'x"_s, QString(QChar(0xD800)) + u"қ"_s + QChar(0xDC00),
            u"((Ол))—»"_s, u"— — —"_s, u"X-Y-да / USB–ға / -да"_s, u"ЁЛКА ЪЬ Щ"_s, u"Ол (1990 ж.) келді?!"_s};
    for (const QString &text : texts) {
        for (const bool prosody : {false, true}) {
            SCOPED_TRACE(text.toStdString() + (prosody ? " prosody" : ""));
            const ZelmoraTtsPhonemized result = phonemizeText(text, {.punctuationProsody = prosody});
            ASSERT_EQ(result.tokenIds().size(), result.stress().size());
            // An empty result is acceptable for these texts, but it has no first or last token to
            // check.
            if (result.isEmpty())
                continue;
            EXPECT_EQ(result.tokenIds().first(), 1);
            EXPECT_EQ(result.tokenIds().last(), 2);
            // The end tokens are left out: their ids lie below 3, and the first stress slot may
            // hold an utterance code above 1.
            for (qsizetype i = 1; i + 1 < result.length(); ++i) {
                EXPECT_GE(result.tokenIds()[i], 3);
                EXPECT_LT(result.tokenIds()[i], 86);
                EXPECT_NE(result.tokenIds()[i], 12); // the apostrophe token is never emitted
                EXPECT_TRUE(result.stress()[i] == 0 || result.stress()[i] == 1);
            }
        }
    }
}

// Closing quotes and brackets are looked through to find the real last character. So «Сөз» gets
// its full stop after the quote, while (сөз.) already has one inside. Text made of closers alone
// stays as it is, a trailing dash counts as an ending, and outer spaces are trimmed.
TEST(ZelmoraTtsG2pFinishedPunctuation, AddsAFullStopAfterClosersOnlyWhenNeeded)
{
    const struct {
        const char16_t *text;
        const char16_t *finished;
    } rows[] = {{u"  Сөз ", u"Сөз."}, {u"Сөз!", u"Сөз!"}, {u"«Сөз»", u"«Сөз»."}, {u"(сөз.)", u"(сөз.)"},
        {u"\")", u"\")"}, {u"", u""}, {u"сөз -", u"сөз -"}, {u"сөз。", u"сөз。"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(T::finished(QString::fromUtf16(row.text)), QString::fromUtf16(row.finished));
    }
}

} // namespace
