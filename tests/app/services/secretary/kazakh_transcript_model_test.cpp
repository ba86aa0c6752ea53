/*
 * Checks the Kazakh text model from file loading to its results: punctuation and capitals, word
 * features and spelling correction. A fixture makes a small model in memory, a test may replace
 * tensors or edit the header, and the bytes are then gzipped and loaded. Most behaviour tests zero
 * the weights, so that the biases alone fix the outputs and expected results can be worked out by
 * hand. One test instead compares the full network with stored reference numbers. Fixture changes
 * must come before the model is built, since they act on the file being made.
 */
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/files/gzip_writer.h"
#include "tests/app/services/secretary/text_model_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The heads' weights zeroed, so that every word gets the same outputs: the biases. A logit of ln(p × 7 / (1 − p))
// against seven zeros gives its class the probability p.
double modelLogitFor(double p)
{
    // With seven zeros the softmax gives p = e^x / (e^x + 7), which solves to this formula. For p
    // = 0.56 it is ln(3.92 / 0.44) ≈ 2.19, and e^2.19 ≈ 8.91 gives back 8.91 / 15.91 ≈ 0.56. The
    // value p must lie strictly between 0 and 1.
    return std::log(p * 7 / (1 - p));
}

// The punctuation list must hold 8 values, one for each class. A capital logit of 0 leaves the two
// casing classes level, and the word is then not capitalised by the model; 3 gives the second
// class e^3 / (e^3 + 1) ≈ 0.95.
TextModelFixture modelHeadsFixture(std::vector<float> punctuation, float capitalLogit = 0)
{
    TextModelFixture f;
    f.tensors["punctuation.weight"] = std::vector<float>(8 * 48, 0);
    f.tensors["punctuation.bias"] = std::move(punctuation);
    f.tensors["casing.weight"] = std::vector<float>(2 * 48, 0);
    f.tensors["casing.bias"] = {0, capitalLogit};
    return f;
}

// The mark is a class index from 0 to 7, the same index that picks its threshold. Class 0 means no
// mark.
std::vector<float> modelMarkBias(int mark, double p)
{
    std::vector<float> bias(8, 0);
    bias[size_t(mark)] = float(modelLogitFor(p));
    return bias;
}

KazakhTranscriptModel modelBuild(const TextModelFixture &f)
{
    return KazakhTranscriptModel::fromGzip(f.gzip());
}

// The last tensor's end: the length of the data area.
qint64 modelDataLength(const ordered_json &header)
{
    // Relies on the header listing tensors in the order of their data, so the last entry is also
    // the one that ends last. The list must not be empty.
    const ordered_json &last = header.at("tensors").back();
    return last.at("offset").get<qint64>() + last.at("length").get<qint64>();
}

} // namespace

// The network computed as the numpy reference computes it, over four windows of a 200-word text (starts 0, 64,
// 128 and 192; the last answers for 8 words with 16 of left context).
TEST(KazakhTranscriptModel, MatchesTheNumpyReferenceAcrossWindows)
{
    QFile file(testPaths::testData(u"secretary_text_reference.json"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ordered_json reference = ordered_json::parse(file.readAll().toStdString());
    // Seed, scale and word order must all come from the reference, because the fixture makes its
    // weights from them and a word's place in the list decides its row.
    TextModelFixture f;
    f.seed = reference.at("seed").get<quint64>();
    f.scale = reference.at("scale").get<float>();
    for (const auto &word : reference.at("vocabulary"))
        f.words << QString::fromStdString(word.get<std::string>());
    QStringList words;
    for (const auto &word : reference.at("words"))
        words << QString::fromStdString(word.get<std::string>());
    const std::vector<KazakhTextPrediction> predictions = modelBuild(f).predict(words);
    const ordered_json &outputs = reference.at("outputs");
    // A fatal check, since the loop below indexes the reference by the prediction's position.
    ASSERT_EQ(predictions.size(), outputs.size());
    for (size_t i = 0; i < predictions.size(); ++i) {
        // The reference stores the outputs of a word as one flat list: 8 punctuation values, then
        // 2 for casing, then 32 for context. Joining them in another order would compare unrelated
        // numbers.
        std::vector<double> got(predictions[i].punctuation.begin(), predictions[i].punctuation.end());
        got.insert(got.end(), predictions[i].casing.begin(), predictions[i].casing.end());
        got.insert(got.end(), predictions[i].context.begin(), predictions[i].context.end());
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_NEAR(got[k], outputs[i][k].get<double>(), 1e-5) << "word " << i << " output " << k;
    }
}

// The file is a function so that its bytes are built when the test runs, not while the table is
// being initialised.
struct ModelRefusalRow {
    const char *name;
    std::function<QByteArray()> file;
    const char *message; // null: the model loads
};

class TextModelRefusal : public testing::TestWithParam<ModelRefusalRow> { };

TEST_P(TextModelRefusal, RefusesWithItsMessageInOrder)
{
    const ModelRefusalRow &row = GetParam();
    const QByteArray raw = row.file();
    // The damage is done to the raw bytes and the compression stays valid, so a refusal comes from
    // the model format checks and not from unpacking.
    const QByteArray compressed = gzipCompress(raw);
    if (!row.message) {
        EXPECT_NO_THROW(KazakhTranscriptModel::fromGzip(compressed));
        return;
    }
    try {
        KazakhTranscriptModel::fromGzip(compressed);
        FAIL() << "loaded";
    } catch (const FormatError &error) {
        EXPECT_STREQ(error.what(), row.message);
    }
}

namespace {

// The single word gives the word table three rows, because vocabulary ids start at 2. An id of 2
// is therefore the last that fits, and the row that adds id 3 must be refused. An empty edit
// leaves the header as it was made.
QByteArray modelEdited(std::function<void(ordered_json &)> edit)
{
    TextModelFixture f;
    f.words = {u"сәлем"_s};
    f.editHeader = std::move(edit);
    return f.raw();
}

// Only the header gains an entry; no data is added for it. An offset of -4 with length 4 thus
// covers the last existing float and loads, while -4 with length 8 runs 4 bytes past the end.
QByteArray modelWithTensor(qint64 offsetFromEnd, qint64 length)
{
    return modelEdited([=](ordered_json &h) {
        h["tensors"].push_back({{"name", "spare"}, {"offset", modelDataLength(h) + offsetFromEnd}, {"length", length}});
    });
}

// The messages follow the stages of loading: the start of the file, the declared header length,
// the version and dimensions, then the tensors. A file with several faults reports the earliest
// stage.
const char *const kModelInvalid = "Мәтін өңдеу файлы жарамсыз.";
const char *const kModelIncomplete = "Мәтін өңдеу файлы толық емес.";
const char *const kModelVersion = "Мәтін өңдеу нұсқасы сәйкес емес.";
const char *const kModelWeights = "Мәтін өңдеу салмағы толық емес.";

// Each row breaks one rule and keeps the others where it can. The 15-byte file has the right
// opening bytes and declares a 16-byte header, yet it is called invalid, so the minimum size is
// checked before the declared length. Length 6 at offset -8 stays inside the data and fails only
// because 6 is not a multiple of 4. A length of 47 × 4 is whole floats and fails only against the
// shape. The huge offset leaves room for adding 4 without overflow.
const ModelRefusalRow kModelRefusals[] = {
    {"FifteenBytes", [] { return QByteArray("ZMKZTXT1\x10\0\0\0abc", 15); }, kModelInvalid},
    {"BadMagic",
        [] {
            QByteArray raw = modelEdited({});
            raw[7] = '2';
            return raw;
        },
        kModelInvalid},
    {"HeaderOneBytePastTheData",
        [] {
            QByteArray raw = modelEdited({});
            // The header starts after 8 opening bytes and a 4-byte length, so size - 12 is the
            // most it can take. One more is the smallest length that runs past the file.
            const quint32 h = quint32(raw.size() - 12 + 1);
            std::memcpy(raw.data() + 8, &h, 4);
            return raw;
        },
        kModelIncomplete},
    {"DimensionFortySeven", [] { return modelEdited([](ordered_json &h) { h["dimension"] = 47; }); }, kModelVersion},
    {"OtherArchitecture", [] { return modelEdited([](ordered_json &h) { h["architecture"] = "other"; }); }, kModelVersion},
    {"VersionBeforeWeights",
        [] {
            // A length of 3 bytes would be refused on its own as incomplete weights. The version
            // message shows that the version is checked first.
            return modelEdited([](ordered_json &h) {
                h["schemaVersion"] = 2;
                h["tensors"][0]["length"] = 3;
            });
        },
        kModelVersion},
    {"TensorPastTheEnd", [] { return modelWithTensor(-4, 8); }, kModelWeights},
    {"TensorEndingAtTheEnd", [] { return modelWithTensor(-4, 4); }, nullptr},
    {"NegativeOffset",
        [] {
            return modelEdited(
                [](ordered_json &h) { h["tensors"].push_back({{"name", "spare"}, {"offset", -4}, {"length", 4}}); });
        },
        kModelWeights},
    {"HugeOffset", [] { return modelWithTensor(std::numeric_limits<qint64>::max() / 2, 4); }, kModelWeights},
    {"LengthNotWholeFloats", [] { return modelWithTensor(-8, 6); }, kModelWeights},
    {"TensorShorterThanItsShape",
        [] { return modelEdited([](ordered_json &h) { h["tensors"][3]["length"] = 47 * 4; }); }, kModelWeights},
    {"TensorAbsent", [] { return modelEdited([](ordered_json &h) { h["tensors"].erase(2); }); }, kModelWeights},
    {"VocabularyPastTheRows", [] { return modelEdited([](ordered_json &h) { h["vocabulary"]["сөз"] = 3; }); }, kModelWeights},
};

} // namespace

// The row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, TextModelRefusal, testing::ValuesIn(kModelRefusals),
    [](const testing::TestParamInfo<ModelRefusalRow> &info) { return std::string(info.param.name); });

TEST(KazakhTranscriptModel, HeaderErrorsAreTheReadersOwn)
{
    // A missing header member surfaces as the JSON library's own exception, not as a FormatError,
    // so callers of the loader can meet both kinds.
    TextModelFixture f;
    f.editHeader = [](ordered_json &h) { h.erase("frequencies"); };
    EXPECT_THROW(modelBuild(f), ordered_json::out_of_range);
    for (const auto &edit : std::vector<std::function<void(ordered_json &)>> {
             [](ordered_json &h) { h["thresholds"] = "high"; },
             [](ordered_json &h) { h["frequencies"]["сөз"] = "many"; },
             [](ordered_json &h) { h["vocabulary"]["сөз"] = {2}; },
             [](ordered_json &h) { h["vocabulary"] = 5; },
         }) {
        // Replaces the earlier edit, and the header is made afresh for each build, so only one
        // fault is present at a time.
        f.editHeader = edit;
        EXPECT_THROW(modelBuild(f), ordered_json::type_error);
    }
    EXPECT_THROW(KazakhTranscriptModel::fromGzip(QByteArray("not gzip")), FormatError);
}

TEST(KazakhTranscriptModel, ThresholdsDefaultAndDecideTheMark)
{
    TextModelFixture f = modelHeadsFixture(modelMarkBias(1, 0.56));
    // Class 1 needs 0.55 and class 7 needs 0.9, so the checks below go 0.01 to either side of each
    // limit. A period also makes the next word start with a capital.
    const KazakhTranscriptModel model = modelBuild(f);
    EXPECT_EQ(model.thresholds(), (std::vector<double> {0, 0.55, 0.6, 0.7, 0.8, 0.8, 0.85, 0.9}));
    EXPECT_EQ(model.format(u"сәлем досым"_s, false), u"Сәлем. Досым."_s);
    EXPECT_EQ(modelBuild(modelHeadsFixture(modelMarkBias(1, 0.54))).format(u"сәлем досым"_s, false), u"Сәлем досым"_s);
    EXPECT_EQ(modelBuild(modelHeadsFixture(modelMarkBias(7, 0.89))).format(u"сәлем досым"_s, false), u"Сәлем досым"_s);
    EXPECT_EQ(modelBuild(modelHeadsFixture(modelMarkBias(7, 0.91))).format(u"сәлем досым"_s, false), u"Сәлем — досым —"_s);
    // Given thresholds replace the default; a list too short for the chosen class fails, never reads past it.
    f.editHeader = [](ordered_json &h) { h["thresholds"] = {0, 0.6}; };
    EXPECT_EQ(modelBuild(f).format(u"сәлем"_s, false), u"Сәлем"_s);
    // Class 2 wins with 0.99, but the list ends at index 1, so looking up its limit must throw.
    TextModelFixture shortList = modelHeadsFixture(modelMarkBias(2, 0.99));
    shortList.editHeader = [](ordered_json &h) { h["thresholds"] = {0, 0.6}; };
    EXPECT_THROW(modelBuild(shortList).format(u"сәлем"_s, false), std::out_of_range);
    // Two classes at the same highest probability: the lower wins, and class 0 means no mark.
    std::vector<float> tie(8, 0);
    tie[0] = tie[3] = 5;
    EXPECT_EQ(modelBuild(modelHeadsFixture(tie)).format(u"сәлем досым"_s, false), u"Сәлем досым"_s);
}

struct ModelFormatRow {
    const char *name;
    std::vector<float> punctuation;
    float capitalLogit;
    QString line;
    bool endAddedByEditor;
    QString formatted;
};

class TextModelFormat : public testing::TestWithParam<ModelFormatRow> { };

TEST_P(TextModelFormat, WritesMarksAndCapitals)
{
    const ModelFormatRow &row = GetParam();
    TextModelFixture f = modelHeadsFixture(row.punctuation, row.capitalLogit);
    // The same proper name is listed for all the rows, but it only affects the row whose text
    // contains it.
    f.editHeader = [](ordered_json &h) { h["properCase"] = {"алматы"}; };
    EXPECT_EQ(modelBuild(f).format(row.line, row.endAddedByEditor), row.formatted);
}

namespace {

// These must stand above the table: objects at this level are initialised in order of definition,
// and the rows copy them. At 0.99 each passes its default threshold.
const std::vector<float> kModelNone = modelMarkBias(0, 0.99);
const std::vector<float> kModelQuestion = modelMarkBias(3, 0.99);
const std::vector<float> kModelComma = modelMarkBias(2, 0.99);

// The model gives the same mark to every word, so a word without one shows a rule of the
// formatter. With commas everywhere, "12" stays bare because it is made of digits, and "екі"
// because a free hyphen follows it. The flag tells whether the final period was added by the
// editor: if so, a predicted question mark replaces it, otherwise the written period wins.
const ModelFormatRow kModelFormatRows[] = {
    {"QuestionTakesTheEditorsPeriodWithTheFlag", kModelQuestion, 0, u"сәлем досым."_s, true, u"Сәлем? Досым?"_s},
    {"OwnPeriodStaysWithoutTheFlag", kModelQuestion, 0, u"сәлем досым."_s, false, u"Сәлем? Досым."_s},
    {"QuestionGoesBeforeTheClosingQuote", kModelQuestion, 0, u"ол «сәлем.»"_s, true, u"Ол «сәлем?»"_s},
    {"DigitWordGetsNoMark", kModelComma, 0, u"сағат 12 болды"_s, false, u"Сағат, 12 болды,"_s},
    {"CommaOrFreeHyphenInTheGapDropsTheMark", kModelComma, 0, u"бір, екі - үш"_s, false, u"Бір, екі - үш,"_s},
    {"ProperCaseAnywhere", kModelNone, 0, u"біз алматы қаласында"_s, false, u"Біз Алматы қаласында"_s},
    {"CapitalFromTheCasingHead", kModelNone, 3, u"біз келдік"_s, false, u"Біз Келдік"_s},
    {"WrittenCapitalsAreKept", kModelNone, 3, u"біз айФон"_s, false, u"Біз айФон"_s},
    {"CapitalAfterAMarkInTheGap", kModelNone, 0, u"біз келдік! олар кетті"_s, false, u"Біз келдік! Олар кетті"_s},
    {"LineWithoutWordsUnchanged", kModelComma, 0, u"  ... !"_s, false, u"  ... !"_s},
    {"HyphenatedWordIsOneWord", kModelComma, 0, u"ақ-сары түс"_s, false, u"Ақ-сары, түс,"_s},
    {"EachLineOnItsOwn", kModelNone, 0, u"біз\n\nолар"_s, false, u"Біз\n\nОлар"_s},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, TextModelFormat, testing::ValuesIn(kModelFormatRows),
    [](const testing::TestParamInfo<ModelFormatRow> &info) { return std::string(info.param.name); });

TEST(KazakhTranscriptModel, FeaturesBucketCodePointsOfPrefixesAndSuffixes)
{
    TextModelFixture f;
    f.words = {u"ат"_s};
    const KazakhTranscriptModel model = modelBuild(f);
    // Base 31 over code points, reduced to 31 bits at each step and then to 2048 buckets. For "ат"
    // the codes are 1072 and 1090: 1072 × 31 + 1090 = 34322, which leaves 1554.
    const auto bucket = [](const std::u32string &s) {
        quint64 h = 0;
        for (const char32_t c : s)
            h = (h * 31 + c) % (quint64(1) << 31);
        return int(h % 2048);
    };
    // The slots are the vocabulary id, prefixes of 1 to 3 characters, then suffixes of 1 to 3. A
    // word shorter than the length asked for is used whole, so "ат" fills both the second and
    // third slot of each group.
    EXPECT_EQ(model.features(u"ат"_s), (KazakhTranscriptModel::Features {2, bucket(U"а"), bucket(U"ат"), bucket(U"ат"),
                                          bucket(U"т"), bucket(U"ат"), bucket(U"ат")}));
    // A character outside the basic plane is one code point.
    const QString emoji = u"а😀бв"_s;
    const KazakhTranscriptModel::Features g = model.features(emoji);
    EXPECT_EQ(g[0], KazakhTranscriptModel::kUnknown);
    // In UTF-16 the emoji takes two units, so counting units would cut it in half here and change
    // the bucket.
    EXPECT_EQ(g[2], bucket(U"а😀"));
    EXPECT_EQ(g[6], bucket(U"😀бв"));
}

// Spelling: the heads give every word a context of 32 ones; a candidate marked liked has a row of ones (context
// score √32 ≈ 5.66), every other row is zero, so its score is 0.3 ln(count) − 1.2 × distance.
struct ModelKnown {
    QString word;
    qint64 count;
    bool inVocabulary = true;
    bool liked = false;
};

struct ModelSpellingRow {
    const char *name;
    std::vector<ModelKnown> known;
    QString text;
    QString corrected;
};

class TextModelSpelling : public testing::TestWithParam<ModelSpellingRow> { };

TEST_P(TextModelSpelling, ReplacesOnlyClearWinners)
{
    const ModelSpellingRow &row = GetParam();
    TextModelFixture f;
    std::vector<int> liked;
    // The count is recorded for each known word, but only vocabulary words get a row that the
    // context can score. The row number is size + 1 because the word was just appended and ids
    // start at 2.
    for (const ModelKnown &k : row.known) {
        f.frequencies[k.word.toStdString()] = k.count;
        if (k.inVocabulary) {
            f.words << k.word;
            if (k.liked)
                liked.push_back(int(f.words.size()) + 1);
        }
    }
    std::vector<float> rows(size_t(f.words.size() + 2) * 32, 0);
    for (const int r : liked)
        std::fill_n(rows.begin() + r * 32, 32, 1.0f);
    f.tensors["word.weight"] = rows;
    // Zero weights with biases of one give every word the same context, whatever stands around it.
    f.tensors["context.weight"] = std::vector<float>(32 * 48, 0);
    f.tensors["context.bias"] = std::vector<float>(32, 1);
    EXPECT_EQ(modelBuild(f).correctSpelling(row.text), row.corrected);
}

namespace {

// The two words are 22 and 23 letters long and differ from their misspellings only in the first
// letter, so length alone decides that one is corrected and the other left.
const QString modelK22 = u"ә"_s + QString(21, u'б');
const QString modelK23 = u"ә"_s + QString(22, u'б');

// e^(22/3) ≈ 1530.47: a count of 1531 scores just above 1.0 at one swap, 1530 just below. Counts in the ratio
// e^(8/3) ≈ 14.392 differ by exactly 0.8.
const ModelSpellingRow kModelSpellingRows[] = {
    {"ScoreAboveOne", {{u"кітап"_s, 1531}}, u"кытап"_s, u"кітап"_s},
    {"ScoreBelowOne", {{u"кітап"_s, 1530}}, u"кытап"_s, u"кытап"_s},
    {"MarginReached", {{u"кітап"_s, 14400}, {u"қытап"_s, 1000}}, u"кытап"_s, u"кітап"_s},
    {"MarginShort", {{u"кітап"_s, 14400}, {u"қытап"_s, 1001}}, u"кытап"_s, u"кытап"_s},
    {"ContextLiftsAWeakCandidate", {{u"кітап"_s, 20, true, true}}, u"кытап"_s, u"кітап"_s},
    {"CountNineteenNeverEnters", {{u"кітап"_s, 19, true, true}}, u"кытап"_s, u"кытап"_s},
    {"CountTwentyOutsideTheVocabulary", {{u"кітап"_s, 20, false}}, u"кытап"_s, u"кытап"_s},
    {"ThreeLetters", {{u"қол"_s, 20, true, true}}, u"кол"_s, u"кол"_s},
    {"TwentyTwoLetters", {{modelK22, 20, true, true}}, u"а"_s + QString(21, u'б'), modelK22},
    {"TwentyThreeLetters", {{modelK23, 20, true, true}}, u"а"_s + QString(22, u'б'), u"а"_s + QString(22, u'б')},
    {"KnownWithCountOne", {{u"кітап"_s, 50000}, {u"кытап"_s, 1, false}}, u"кытап"_s, u"кытап"_s},
    {"CapitalLeftAlone", {{u"кітап"_s, 50000}}, u"Кытап"_s, u"Кытап"_s},
    {"LatinLeftAlone", {{u"кітап"_s, 50000}}, u"кытaп"_s, u"кытaп"_s},
    {"NOrNgInTheLastThreeNeverSwap", {{u"жазың"_s, 20, true, true}}, u"жазын"_s, u"жазын"_s},
    {"NEarlierSwaps", {{u"таңертең"_s, 20, true, true}}, u"танертең"_s, u"таңертең"_s},
    {"SixLettersGetNoSecondPass", {{u"қазақа"_s, 10000000, true, true}}, u"казака"_s, u"казака"_s},
    {"SevenLettersGetTwoSwaps", {{u"қазақша"_s, 20, true, true}}, u"казакша"_s, u"қазақша"_s},
    {"OneSwapWinsOverTheSecondPass", {{u"казақша"_s, 20, true, true}, {u"қазақша"_s, 20, true, true}}, u"казакша"_s,
        u"казақша"_s},
    {"TextBetweenWordsKept", {{u"кітап"_s, 1531}}, u" кытап,\n\n«кытап» 5кытап "_s, u" кітап,\n\n«кітап» 5кытап "_s},
};

} // namespace

// In the margin rows, counts of 14400 and 1000 score about 1.6725 and 0.8723, a lead just over
// 0.8; with 1001 the lead falls to about 0.7999 and the text stays. The six-letter row would score
// about 8.1 after two swaps, so its refusal comes from word length and not from a low score.
INSTANTIATE_TEST_SUITE_P(Rows, TextModelSpelling, testing::ValuesIn(kModelSpellingRows),
    [](const testing::TestParamInfo<ModelSpellingRow> &info) { return std::string(info.param.name); });

TEST(KazakhTranscriptModel, PickNeedsOneAndAMarginOfPointEight)
{
    using S = KazakhTranscriptModel::Scored;
    // Both limits are inclusive, and nextafter tests the closest double below each. A lone
    // candidate needs only the score of 1.0. The best entry may stand anywhere in the list, and an
    // equal pair gives no winner. The difference 1.8 - 1.0 comes out as exactly the double written
    // 0.8, so rounding does not blur the limit.
    EXPECT_EQ(KazakhTranscriptModel::_pick({{u"а"_s, 1.0}}), u"а"_s);
    EXPECT_EQ(KazakhTranscriptModel::_pick({{u"а"_s, std::nextafter(1.0, 0.0)}}), QString());
    EXPECT_EQ(KazakhTranscriptModel::_pick({S {u"б"_s, 1.0}, S {u"а"_s, 1.8}}), u"а"_s);
    EXPECT_EQ(KazakhTranscriptModel::_pick({S {u"б"_s, 1.0}, S {u"а"_s, std::nextafter(1.8, 0.0)}}), QString());
    EXPECT_EQ(KazakhTranscriptModel::_pick({S {u"б"_s, 2.0}, S {u"а"_s, 2.0}}), QString());
    EXPECT_EQ(KazakhTranscriptModel::_pick({}), QString());
}
