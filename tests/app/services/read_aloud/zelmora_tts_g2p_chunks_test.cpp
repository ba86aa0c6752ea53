/*
 * Checks how text is cut into chunks for speech, by comparing the whole list of chunks for each
 * input. Text is first cut at sentence ends, with abbreviations and list markers kept from ending
 * a chunk too early; a sentence over 160 characters is then cut at clauses, or between words where
 * it has none. The prosody flag changes the first step, so that a speaker's line stays with the
 * words that attribute it. The last test asks the marker rule directly, since the joining of "1."
 * or "IV." to the next piece depends on it.
 */
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "tests/app/services/read_aloud/zelmora_tts_g2p_phonemizer_testing.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using T = ZelmoraTtsG2pPhonemizerTesting;

namespace {

QStringList chunks(const QString &text, bool prosody = false)
{
    return ZelmoraTtsChunkSplitter::splitIntoChunks(text, prosody);
}

// The result has count * length + count - 1 characters: 26 words of five letters give 130 + 25 =
// 155. The limits tested below rest on this sum.
QString repeated(const QString &word, int count, QChar separator = u' ')
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << word;
    return words.join(separator);
}

TEST(ZelmoraTtsG2pChunks, SentencesAbbreviationsAndListMarkers)
{
    // Text without a closing mark gets a full stop, after the closing quote if there is one, and
    // text with nothing but tags gives no chunk. A list marker joins only the piece after it, so
    // "1. 2. Үш." gives "1. 2." and "Үш."; a marker at the end stays alone. "т.б." does not end a
    // sentence, but with a closing quote after it, it does.
    const struct {
        const char16_t *text;
        QStringList chunks;
    } rows[] = {
        {u" [QUOTE]\n [/QUOTE] ", {}},
        {u"Бірінші сөйлем. Екінші сөйлем!", {u"Бірінші сөйлем."_s, u"Екінші сөйлем!"_s}},
        {u"Сөз", {u"Сөз."_s}},
        {u"«Сөз»", {u"«Сөз»."_s}},
        {u"Бір [b]екі[/b]\n\tүш?", {u"Бір екі үш?"_s}},
        {u"1990 ж. туған.", {u"1990 ж. туған."_s}},
        {u"т.б. келесі", {u"т.б. келесі."_s}},
        {u"т.б.» келесі", {u"т.б.»"_s, u"келесі."_s}},
        {u"1. Кіріспе. 2. Негізгі бөлім.", {u"1. Кіріспе."_s, u"2. Негізгі бөлім."_s}},
        {u"IV. Тарау", {u"IV. Тарау."_s}},
        {u"XC. Тарау", {u"XC."_s, u"Тарау."_s}},
        {u"Кіріспе. 1.", {u"Кіріспе."_s, u"1."_s}},
        {u"1. 2. Үш.", {u"1. 2."_s, u"Үш."_s}},
        {u"«Кел!» деді ол.", {u"«Кел!»"_s, u"деді ол."_s}},
        {u"Кел! — деді ол.", {u"Кел!"_s, u"— деді ол."_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(chunks(QString::fromUtf16(row.text)), row.chunks);
    }
}

TEST(ZelmoraTtsG2pChunks, ProsodyKeepsDialogueTurnsAndAttributions)
{
    // The first two texts also stand in the test above, where each gives two chunks. A line break
    // separates turns, yet a lower-case attribution after a dash is joined back across it, while
    // "- Иә." begins a new turn. \r\n must act just like \n.
    const struct {
        const char16_t *text;
        QStringList chunks;
    } rows[] = {
        {u"«Кел!» деді ол.", {u"«Кел!» деді ол."_s}},
        {u"Кел! — деді ол.", {u"Кел! — деді ол."_s}},
        {u"— Сәлем!\n— Қалайсың?\n— деді ол.", {u"— Сәлем!"_s, u"— Қалайсың? — деді ол."_s}},
        {u"— Сәлем!\r\n— Қалайсың?\r\n— деді ол.", {u"— Сәлем!"_s, u"— Қалайсың? — деді ол."_s}},
        {u"— Сәлем!\n  - Иә.", {u"— Сәлем!"_s, u"- Иә."_s}},
        {u"Бір.\nЕкі.", {u"Бір."_s, u"Екі."_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(chunks(QString::fromUtf16(row.text), true), row.chunks);
    }
}

TEST(ZelmoraTtsG2pChunks, LongSentencesAreCutAtClausesThenWords)
{
    // Eight clauses of 50 characters: three fit in 160, so 3 + 3 + 2.
    const QString clause = repeated(u"алма"_s, 10).left(48) + u"а,"_s;
    // Ten words make 49 characters; cutting to 48 and adding "а," restores the last letter and
    // gives 50. Three clauses with their spaces take 152 characters, and a fourth would make 203.
    ASSERT_EQ(clause.size(), 50);
    QString withCommas = repeated(clause, 8);
    withCommas.chop(1);
    withCommas += u'.';
    // A chunk cut at a clause keeps its comma and gets no full stop, unlike the chunks cut between
    // words below.
    EXPECT_EQ(chunks(withCommas),
        QStringList({repeated(clause, 3), repeated(clause, 3), repeated(clause, 2).chopped(1) + u'.'}));

    // Words of five letters: 26 fill 155 characters; each cut chunk gets its full stop.
    const QString words = repeated(u"алмас"_s, 70) + u'.';
    // A 27th word would make 161 characters, one too many, so 70 words fall into 26 + 26 + 18.
    EXPECT_EQ(chunks(words),
        QStringList(
            {repeated(u"алмас"_s, 26) + u'.', repeated(u"алмас"_s, 26) + u'.', repeated(u"алмас"_s, 18) + u'.'}));

    // A single word has no place to cut, so it stays whole even though it is over the limit.
    const QString longWord(200, u'а');
    EXPECT_EQ(chunks(longWord), QStringList({longWord + u'.'}));

    // 155 + 5 is exactly 160, which still fits. The full stop is added after the measuring, so the
    // finished chunk may have 161 characters.
    const QString limit = repeated(u"алмас"_s, 26) + u" абвг"_s;
    ASSERT_EQ(limit.size(), 160);
    const QStringList atLimit = chunks(limit);
    ASSERT_EQ(atLimit.size(), 1);
    EXPECT_EQ(atLimit[0].size(), 161);
}

TEST(ZelmoraTtsG2pChunks, WordSplitNeverCutsDatesOrGroupedNumbers)
{
    // "12" alone would fit at 158 characters, but "12 қаңтар" would reach 165, so the day moves on
    // together with its month.
    const QString text = repeated(u"алмас"_s, 26) + u" 12 қаңтар келді"_s;
    EXPECT_EQ(chunks(text), QStringList({repeated(u"алмас"_s, 26) + u'.', u"12 қаңтар келді."_s}));
    // "1" would still fit after the 155 characters; the number goes whole into the next chunk.
    const QString number = repeated(u"алмас"_s, 26) + u" 1\u00A0000\u00A0000 адам"_s;
    EXPECT_EQ(chunks(number), QStringList({repeated(u"алмас"_s, 26) + u'.', u"1 000 000 адам."_s}));
}

TEST(ZelmoraTtsG2pChunks, StandaloneListMarkers)
{
    // A marker needs its final dot. Numbers may have up to four levels, and a leading zero is
    // allowed, but "0." and "100." are not markers. Roman numerals must be upper case and well
    // formed: "L." (50) passes, while "XC." (90) and "C." (100) do not.
    const struct {
        const char16_t *piece;
        bool marker;
    } rows[] = {{u"1.", true}, {u"01.2.3.4.", true}, {u"1.2.3.4.5.", false}, {u"100.", false}, {u"0.", false},
        {u"IV.", true}, {u"L.", true}, {u"XC.", false}, {u"C.", false}, {u"IIII.", false}, {u"iv.", false},
        {u"1", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.piece).toStdString());
        EXPECT_EQ(T::isListMarker(QString::fromUtf16(row.piece)), row.marker);
    }
}

} // namespace
