/*
 * Checks which source ReaderSegmentText::plainText takes its words from, and how it cleans and
 * joins them.
 */
#include "app/services/reader/reader_segment_text.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The text field is always filled, so a result made of the sentences shows that they outrank it.
Segment paragraphOf(QList<Sentence> sentences, std::optional<QString> edited = std::nullopt)
{
    SegmentFields fields;
    fields.type = u"paragraph"_s;
    fields.text = u"бүкіл абзац"_s;
    fields.sentences = std::move(sentences);
    fields.editedText = std::move(edited);
    return Segment(fields);
}

Sentence sentenceOf(QString text, std::optional<QString> html = std::nullopt)
{
    Sentence sentence;
    sentence.text = std::move(text);
    sentence.html = std::move(html);
    return sentence;
}

} // namespace

TEST(ReaderSegmentText, PlainTextPrefersEditsThenSentencesThenTextHtmlAndParts)
{
    // The second sentence has no text, so its html is used, with the tags removed and the entity
    // decoded.
    const QList<Sentence> two {sentenceOf(u"Бір."_s), sentenceOf(QString(), u"<b>Екі</b> &amp; үш."_s)};
    EXPECT_EQ(ReaderSegmentText::plainText(paragraphOf(two, u"Түзетілген"_s)), u"Түзетілген"_s);
    EXPECT_EQ(ReaderSegmentText::plainText(paragraphOf(two)), u"Бір. Екі & үш."_s);
    // The second argument goes between sentences; without it they are joined by a space.
    EXPECT_EQ(ReaderSegmentText::plainText(paragraphOf(two), u"\n"_s), u"Бір.\nЕкі & үш."_s);

    SegmentFields html;
    html.type = u"paragraph"_s;
    html.html = u"<p>Абай<br>жолы</p>"_s;
    // Tags vanish without a space in their place, so <br> joins the two words.
    EXPECT_EQ(ReaderSegmentText::plainText(Segment(html)), u"Абайжолы"_s);

    SegmentFields parts;
    parts.type = u"paragraph"_s;
    // The bare 3 and the numeric text are skipped and leave no extra space behind.
    parts.parts = ordered_json::parse(R"([{"text":"бір"},{"text":"екі"},3,{"text":7}])");
    EXPECT_EQ(ReaderSegmentText::plainText(Segment(parts)), u"бір екі"_s);
}
