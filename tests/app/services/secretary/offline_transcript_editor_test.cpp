/*
 * Checks a rule-based editor that repairs known misspellings, then adds punctuation and capitals
 * to each line of a transcript. Most tests load one small set of JSON rules and compare whole
 * output strings, so a row shows the joint effect of the loaded rules and those built into the
 * editor. Repair is also tested alone, since formatting depends on its result. The last tests
 * cover loading: which malformed rules are refused and which are passed over as if absent.
 */
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/json/json.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The shorter repair of "кеш" comes first in the file, so the longer phrase must be tried before it. "келді бала"
// ends a sentence 4 times in 5, "кетті бала" 3 times in 5; "алматы" is capitalised 9 times in 10, "астана" only
// seen 4 times.
const char *const kRules = R"({
  "repairs": {"кеш": "кешке", "кеш кі": "кешкі", "алма ата": "алматы", "ай фон": "айФон"},
  "bigrams": {"келді бала": {".": 4, ",": 1}, "кетті бала": {".": 3, ",": 2}, "ол кетті": 7},
  "casing": {"алматы": {"Алматы": 9, "алматы": 1}, "астана": {"Астана": 4}}
})";

// Each call parses the rules again, so no row can depend on what another one did. The number given
// for "ол кетті" is not a table of marks, and loading must get past it.
OfflineTranscriptEditor editor()
{
    return OfflineTranscriptEditor::fromJson(ordered_json::parse(kRules));
}

struct FormatRow {
    const char *name;
    QString text;
    QString formatted;
};

class TranscriptFormat : public testing::TestWithParam<FormatRow> { };

TEST_P(TranscriptFormat, PunctuatesAndCapitalisesEachLine)
{
    // Formatting includes the repair step, so the expected text holds both kinds of change.
    EXPECT_EQ(editor().format(GetParam().text), GetParam().formatted);
}

// Many rows come in pairs that differ in one condition. The pair "келді бала" splits the sentence
// when the verb is the fifth word but not when it is the fourth. At the fifth word, 4 of 5
// sentence ends is enough and 3 of 5 is not, unless a word such as "ол" follows. "бірақ" gets a
// comma after three words but not after two. For capitals, 9 of 10 is enough, while 4 of 4 is too
// few sightings to trust.
const FormatRow kFormatRows[] = {
    {"blankText", u" \t "_s, u""_s},
    {"blankLineKept", u"біз келдік\n \t \nол кетті"_s, u"Біз келдік.\n\nОл кетті."_s},
    {"outerBlankLinesTrimmed", u"\n\nбіз келдік\n"_s, u"Біз келдік."_s},
    {"loneDashLast", u"біз келдік —"_s, u"Біз келдік —"_s},
    {"capitalAfterSentenceEnd", u"біз келдік. ол кетті"_s, u"Біз келдік. Ол кетті."_s},
    {"greeting", u"сәлем досым"_s, u"Сәлем, досым!"_s},
    {"formalGreeting", u"сәлеметсіз бе"_s, u"Сәлеметсіз бе!"_s},
    {"particleThirdAtEnd", u"сен келдің ба"_s, u"Сен келдің ба?"_s},
    {"particleFirst", u"ба келді"_s, u"Ба келді."_s},
    {"particleBeforeReporting", u"сен келдің бе деп сұрады"_s, u"Сен келдің бе деп сұрады."_s},
    {"wellBeing", u"жағдайың қалай"_s, u"Жағдайың қалай?"_s},
    {"questionOpener", u"қайда барасың"_s, u"Қайда барасың?"_s},
    {"questionReported", u"қайда барасың деді ол"_s, u"Қайда барасың деді ол."_s},
    {"openerBeforeDa", u"қайда да барамыз"_s, u"Қайда да барамыз."_s},
    {"introductoryFirst", u"мысалы біз бардық"_s, u"Мысалы, біз бардық."_s},
    {"introductoryNotFirst", u"біз мысалы бардық"_s, u"Біз мысалы бардық."_s},
    {"introductoryAlone", u"мысалы"_s, u"Мысалы."_s},
    {"contrastThird", u"біз кеше бардық бірақ жабық еді"_s, u"Біз кеше бардық, бірақ жабық еді."_s},
    {"contrastSecond", u"біз бардық бірақ жабық еді"_s, u"Біз бардық бірақ жабық еді."_s},
    {"endVerbFourth", u"біз кеше үйге келді бала ойнады"_s, u"Біз кеше үйге келді бала ойнады."_s},
    {"endVerbFifthByBigrams", u"біз кеше үйге тез келді бала ойнады"_s, u"Біз кеше үйге тез келді. Бала ойнады."_s},
    {"bigramsBelowThreshold", u"біз кеше үйге тез кетті бала ойнады"_s, u"Біз кеше үйге тез кетті бала ойнады."_s},
    {"endVerbBeforeStarter", u"біз кеше үйге тез кетті ол ойнады"_s, u"Біз кеше үйге тез кетті. Ол ойнады."_s},
    {"linkingWordFirst", u"біз кеше үйге тез келді мен ойнадым"_s, u"Біз кеше үйге тез келді мен ойнадым."_s},
    {"ruleEndInQuestion", u"қашан біз кеше үйге тез кетті ол ойнады"_s, u"Қашан біз кеше үйге тез кетті? Ол ойнады."_s},
    {"trailingCommaLast", u"біз келді,"_s, u"Біз келді."_s},
    {"questionMarkKept", u"сен келесің?"_s, u"Сен келесің?"_s},
    {"questionInsideCloser", u"ол «келесің бе»"_s, u"Ол «келесің бе?»"_s},
    {"periodAfterCloser", u"ол «келді»"_s, u"Ол «келді»."_s},
    {"spaceBeforeMarks", u"біз , келдік … міне"_s, u"Біз, келдік … міне."_s},
    {"usualCapital", u"біз алматы барамыз"_s, u"Біз Алматы барамыз."_s},
    {"tooFewCasingCounts", u"біз астана барамыз"_s, u"Біз астана барамыз."_s},
    {"repairedFirst", u"кеш кі біз келдік"_s, u"Кешкі біз келдік."_s},
    {"innerCapitalKept", u"біз ай фон алдық"_s, u"Біз айФон алдық."_s},
};

INSTANTIATE_TEST_SUITE_P(Rows, TranscriptFormat, testing::ValuesIn(kFormatRows),
    [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

TEST(TranscriptRepair, ReplacesWholePhrasesOnly)
{
    // A phrase matches across spaces only, so a comma between its words blocks it, while marks
    // around it are kept. Matching ignores case. The replacement takes a capital from the first
    // letter of the original, except that one with its own inner capital, such as "айФон", is
    // written exactly as the rules give it. Blank lines survive, but runs of spaces shrink to one.
    const struct {
        const char *name;
        QString text;
        QString repaired;
    } rows[] = {
        {"longestFirst", u"кеш кі"_s, u"кешкі"_s},
        {"shorterAlone", u"кеш келдік"_s, u"кешке келдік"_s},
        {"commaInside", u"алма, ата"_s, u"алма, ата"_s},
        {"commaAfterKept", u"алма ата, кеш кі."_s, u"алматы, кешкі."_s},
        {"leadAndTrailKept", u"(«алма ата»!)"_s, u"(«алматы»!)"_s},
        {"capitalFollowed", u"Алма ата"_s, u"Алматы"_s},
        {"innerCapitalKept", u"Ай фон"_s, u"айФон"_s},
        {"coresIgnoreCase", u"алма АТА"_s, u"алматы"_s},
        {"tooFewTokens", u"біз алма"_s, u"біз алма"_s},
        {"linesOneForOne", u"алма ата\n\n  кеш   кі  "_s, u"алматы\n\nкешкі"_s},
    };
    const OfflineTranscriptEditor rules = editor();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rules.repairSpelling(row.text), row.repaired);
    }
}

TEST(TranscriptRules, RefuseMembersOfTheWrongKind)
{
    // Values are not converted: the text "5" is no count, and neither is null. The top level must
    // be an object.
    for (const char *rules : {R"([])", R"({"repairs": []})", R"({"repairs": {"а": 1}})", R"({"casing": "x"})",
             R"({"bigrams": {"а б": {".": "5"}}})", R"({"casing": {"а": {"А": null}}})"}) {
        SCOPED_TRACE(rules);
        EXPECT_THROW(OfflineTranscriptEditor::fromJson(ordered_json::parse(rules)), OfflineTranscriptEditor::TypeError);
    }
}

TEST(TranscriptRules, TreatAbsentMembersAsEmpty)
{
    // A null member counts as absent, and a pair whose value is a plain number is skipped. This
    // differs from a wrong kind of member, which is refused.
    for (const char *rules : {R"({})", R"({"repairs": null, "bigrams": {"келді бала": 9}})"}) {
        SCOPED_TRACE(rules);
        const OfflineTranscriptEditor plain = OfflineTranscriptEditor::fromJson(ordered_json::parse(rules));
        // With the full rules this text splits after "келді". Without pair counts it stays one
        // sentence, yet still gets its capital and period, which do not depend on the loaded
        // rules.
        EXPECT_EQ(plain.format(u"біз кеше үйге тез келді бала ойнады"_s), u"Біз кеше үйге тез келді бала ойнады."_s);
    }
}

} // namespace
