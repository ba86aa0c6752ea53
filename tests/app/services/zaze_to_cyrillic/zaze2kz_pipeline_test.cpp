/*
 * Runs whole texts through the converter and checks the steps around word decoding:
 * pre-normalisation, cutting lines into chunks, finding sentence starts, joining split compounds
 * and the asynchronous path. Most conversions use a small lexicon of frequent words, so the
 * expected text does not depend on the random network. Where a word is missing from that lexicon,
 * the test asserts just what holds for any weights. The helper steps are also called directly with
 * small tables.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_chunk_converter.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_pre_normalizer.h"
#include "tests/app/services/zaze_to_cyrillic/zaze2kz_test_lexicon.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Long, frequent single-reading words: none of them needs the network, so their casing follows the sentence alone.
const TestLexicon &frequentWords()
{
    // Static, so the returned reference stays valid for the whole run.
    static const TestLexicon lexicon {{{u"балалар"_s, 0, 200}, {u"мектепке"_s, 0, 200}}};
    return lexicon;
}

// Zaze spellings of the two lexicon words, балалар and мектепке.
const QString kChildrenWord = u"بالالار"_s;
const QString kToSchool = u"مەكتەپكە"_s;

// The span is empty until the encoder first runs and keeps its last value afterwards, so the
// answer is meaningful for an engine that has converted nothing else.
bool encoderRan(Zaze2KzCtcEngine &engine)
{
    const Zaze2KzEncoder::Span span = engine.encoder().embeddingSpan();
    return span.begin != 0 || span.end != 0;
}
} // namespace

TEST(Zaze2KzPipeline, KeepsLineStructureAndEverythingThatIsNotZaze)
{
    const auto engine = testZaze2KzEngine(frequentWords());
    const QString sentence = kChildrenWord + u' ' + kToSchool;
    // Input of whitespace alone gives an empty string, yet a text with other characters but no
    // Zaze letters comes back unchanged, line ends included. A space at the start of a line leaves
    // the first word in lowercase.
    const struct {
        const char *name;
        QString input;
        QString output;
    } rows[] = {
        {"empty", QString(), QString()},
        {"blank", u"  \n\t\r\n "_s, QString()},
        {"noZaze", u"Hello,\n\nсәлем 123\r\n"_s, u"Hello,\n\nсәлем 123\r\n"_s},
        {"sentence", sentence, u"Балалар мектепке"_s},
        {"crLfAndEmptyLine", sentence + u"\r\n\r\n"_s + sentence, u"Балалар мектепке\r\n\r\nБалалар мектепке"_s},
        {"lineOpeningWithSpace", u" "_s + sentence, u" балалар мектепке"_s},
        {"punctuationInPlace", u"«"_s + sentence + u"!» 5"_s, u"«Балалар мектепке!» 5"_s},
        {"afterFullStop", kToSchool + u". "_s + kChildrenWord, u"Мектепке. Балалар"_s},
        {"arabicPunctuation", sentence + u"؟"_s, u"Балалар мектепке?"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(engine->convert(row.input), row.output);
    }
    EXPECT_FALSE(encoderRan(*engine)); // every word was answered from the lexicon
}

TEST(Zaze2KzPipeline, ReadsTheLetterVariantsOfOtherKeyboardsAsZazeLetters)
{
    static const TestLexicon lexicon {{{u"білім"_s, 0, 200}, {u"мектепке"_s, 0, 200}}};
    const auto engine = testZaze2KzEngine(lexicon);
    // The inputs differ in code points alone, so one expected text serves them all and the lexicon
    // must be hit each time.
    const struct {
        const char *name;
        QString input;
    } rows[] = {
        {"zazeLetters", u"ءبىلىم مەكتەپكە"_s},
        {"highHamzaApart", u"ٴبىلىم مەكتەپكە"_s},
        {"persianYeh", u"ءبیلیم مەكتەپكە"_s},
        {"hehForAe", u"ءبىلىم مهكتهپكه"_s},
        {"keheh", u"ءبىلىم مەکتەپکە"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(engine->convert(row.input), u"Білім мектепке"_s);
    }
}

TEST(Zaze2KzPipeline, OutOfLexiconWordsRunTheEncoder)
{
    const auto engine = testZaze2KzEngine(frequentWords());
    const QString converted = engine->convert(kChildrenWord + u" قاز"_s);
    EXPECT_TRUE(encoderRan(*engine));
    EXPECT_TRUE(converted.startsWith(u"Балалар "_s));
    EXPECT_FALSE(converted.contains(u"قاز"_s)); // read as Cyrillic, whatever the random network prefers
}

TEST(Zaze2KzPipeline, LongLinesAreCutIntoChunks)
{
    // The pieces add up to 149 + 2 + 7 + 143 = 301 characters, one more than a chunk holds. The
    // full stop is at index 149 and the space at 150, so the second chunk begins with the space
    // and then the Zaze word.
    QString sentenceEnd = QString(149, u'x') + u". "_s + kChildrenWord + QString(143, u'y');
    ASSERT_EQ(sentenceEnd.size(), 301);
    EXPECT_EQ(Zaze2KzCtcEngine::findSafeChunkSplit(sentenceEnd, 0), 150); // just after the full stop
    QString comma = sentenceEnd;
    comma[149] = u',';
    EXPECT_EQ(Zaze2KzCtcEngine::findSafeChunkSplit(comma, 0), 150); // just before the space
    // With no place to break, the cut falls at the limit of 300, even inside a word.
    EXPECT_EQ(Zaze2KzCtcEngine::findSafeChunkSplit(QString(301, u'x'), 0), 300);
    QString earlySpace(301, u'x');
    earlySpace[40] = u' '; // too early to cut at
    EXPECT_EQ(Zaze2KzCtcEngine::findSafeChunkSplit(earlySpace, 0), 300);

    const auto engine = testZaze2KzEngine(frequentWords());
    // The Zaze word opens the second chunk in both texts. Its capital therefore depends on looking
    // back past the cut, at the full stop here and at the comma in the next check.
    EXPECT_EQ(engine->convert(sentenceEnd), QString(149, u'x') + u". Балалар"_s + QString(143, u'y'));
    EXPECT_EQ(engine->convert(comma), QString(149, u'x') + u", балалар"_s + QString(143, u'y'));
}

TEST(Zaze2KzPipeline, SentenceEndsBeforeAChunk)
{
    // The search goes backwards from position over spaces and quotation marks. In the second row
    // it starts behind the «, passes it, the space and the closing quote, and finds the full stop.
    const struct {
        const char *line;
        qsizetype position;
        bool ends;
    } rows[] = {
        {"a. b", 3, true},
        {"a.\" \u00AB b", 5, true},
        {"a, b", 3, false},
        {"   b", 3, true}, // only whitespace back to the line's start
        {"a? b", 3, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Zaze2KzCtcEngine::endsWithSentenceTerminator(QString::fromUtf8(row.line), row.position), row.ends);
    }
}

TEST(Zaze2KzPipeline, SentenceStartOfWordsInAChunk)
{
    // A colon starts a sentence if a quote or a dash with a space follows it, but not by itself.
    // Before the first word, brackets and quotes are looked through, while a comma rules out a
    // start even in a chunk that begins a sentence.
    const struct {
        const char *name;
        QString chunk;
        bool wordSeenBefore;
        bool chunkStartsSentence;
        bool start;
    } rows[] = {
        {"afterFullStop", u"بىر. ەكى"_s, true, false, true},
        {"afterWord", u"بىر ەكى"_s, true, true, false},
        {"quoteAfterColon", u"بىر: «ەكى"_s, true, false, true},
        {"quoteAfterWord", u"بىر «ەكى"_s, true, true, false},
        {"quoteAtChunkStart", u" «ەكى"_s, true, true, true},
        {"dashAfterColon", u"بىر: - ەكى"_s, true, false, true},
        {"colonWithoutDash", u"بىر: ەكى"_s, true, true, false},
        {"hyphenInCompound", u"بىر-ەكى"_s, true, true, false},
        {"firstWordOfSentenceChunk", u"(«ەكى"_s, false, true, true},
        {"firstWordOfOtherChunk", u"(«ەكى"_s, false, false, false},
        {"firstWordAfterComma", u"،ەكى"_s, false, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The last occurrence is the word under test; the text before it is the context.
        const qsizetype wordStart = row.chunk.lastIndexOf(u"ەكى"_s);
        EXPECT_EQ(Zaze2KzChunkConverter::computeIsSentenceStart(
                      row.chunk, wordStart, row.wordSeenBefore, row.chunkStartsSentence),
            row.start);
    }
}

TEST(Zaze2KzPipeline, SplitCompoundsJoin)
{
    // The rule is looked up with the plain first word, while the result is built on firstOutput,
    // which keeps a capital already given. The exception covers the exact phrase екі жүз, so the
    // longer жүзді still joins. No value means the words stay apart.
    const struct {
        const char *name;
        QString firstOutput;
        QString first;
        QString second;
        std::optional<QString> joined;
    } rows[] = {
        {"capitalKept", u"Қонақ"_s, u"қонақ"_s, u"үйде"_s, u"Қонақүйде"_s},
        {"capital", u"ел"_s, u"ел"_s, u"ордасы"_s, u"елордасы"_s},
        {"exceptionPhrase", u"екі"_s, u"екі"_s, u"жүз"_s, std::nullopt},
        {"beyondException", u"екі"_s, u"екі"_s, u"жүзді"_s, u"екіжүзді"_s},
        {"noRule", u"бала"_s, u"бала"_s, u"үй"_s, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Zaze2KzChunkConverter::tryJoinSplitCompound(row.firstOutput, row.first, row.second), row.joined);
    }
}

TEST(Zaze2KzPreNormalizer, RewritesBeforeConversion)
{
    // A hyphen after a year becomes a space after exactly four ASCII digits; five digits or
    // Arabic-Indic ones leave it alone. Spaced letters are joined when they stand alone, so با ق
    // شا, where the outer letters belong to longer words, is unchanged.
    const struct {
        const char *name;
        QString input;
        QString output;
    } rows[] = {
        {"arabicPunctuation", u"،؛؟٪"_s, u",;?%"_s},
        {"letterVariants", u"غهکٴی"_s, u"عەكءى"_s},
        {"cipher", u"سيفر"_s, u"تسيفر"_s},
        {"ensemble", u"ءانسانبىل"_s, u"انسامبل"_s},
        {"yearHyphen", u"2024-جىلى"_s, u"2024 جىلى"_s},
        {"fiveDigits", u"12024-جىلى"_s, u"12024-جىلى"_s},
        {"arabicIndicYear", u"٢٠٢٤-جىلى"_s, u"٢٠٢٤-جىلى"_s},
        {"spacedAqsh", u"ا ق ش ەلشىسى"_s, u"اقش ەلشىسى"_s},
        {"spacedAqshAtWordEdges", u"با ق شا"_s, u"با ق شا"_s},
        {"spacedBuu", u"ب  ۇ\tۇ"_s, u"بۇۇ"_s},
        {"spacedQhr", u"ق ح ر"_s, u"قحر"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Zaze2KzPreNormalizer::preNormalizeText(row.input), row.output);
    }
    // Tabs and no-break spaces count as gaps, but there must be a gap between both pairs of
    // letters.
    EXPECT_TRUE(Zaze2KzPreNormalizer::mayContainSpacedTriplet(u"x ا \u00A0ق\tش", u'ا', u'ق', u'ش'));
    EXPECT_FALSE(Zaze2KzPreNormalizer::mayContainSpacedTriplet(u"اق ش", u'ا', u'ق', u'ش'));
}

TEST(Zaze2KzPipeline, AsyncConversionOfLongTextsMatchesTheSynchronousOne)
{
    const auto engine = testZaze2KzEngine(frequentWords());
    QString text;
    // Gives 21,334 characters, with two kinds of line end and empty lines mixed in, so that places
    // where the text is divided meet both.
    for (int line = 0; line < 800; ++line)
        text += kChildrenWord + u' ' + kToSchool + u". "_s + kChildrenWord + (line % 3 ? u"\n"_s : u"\r\n\n"_s);
    ASSERT_GT(text.size(), 4 * Zaze2KzCtcEngine::kAsyncDirectLimit);
    FakeClock clock;
    // The synchronous result is the reference, so the two paths must agree on casing and line ends
    // as well as on the words.
    EXPECT_EQ(runTask(clock, engine->convertAsync(text, clock)), engine->convert(text));
    EXPECT_EQ(runTask(clock, engine->convertAsync(u" \n "_s, clock)), QString());
}
