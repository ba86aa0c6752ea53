// The shipped Zaze-to-Cyrillic bundle: it loads, its tables have the layout the engine relies on, and the engine
// evaluates its network as the trainer did (rows the trainer wrote next to the bundle).
#include "app/platform/files/asset_bundle.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "engine/application_paths.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Zaze2KzCtcEngine &shippedEngine()
{
    static const std::unique_ptr<Zaze2KzCtcEngine> engine = Zaze2KzCtcEngine::fromGzipBytes(
        readFile(testPaths::source(QStringLiteral("assets/runtime/r6_zaze2kz_ctc.gz"))));
    return *engine;
}

std::string_view wordText(const Zaze2KzModel &m, size_t id)
{
    return {reinterpret_cast<const char *>(m.lexiconText.data()) + m.lexiconOffsets[id], m.lexiconLengths[id]};
}
} // namespace

TEST(Zaze2KzShippedBundle, HasTheAlphabetsAndLexiconOrderTheEngineReliesOn)
{
    const Zaze2KzModel &m = shippedEngine().model();
    const QString lower = QStringLiteral("аәбвгғдеёжзийкқлмнңоөпрстуұүфхһцчшщъыіьэюя");
    ASSERT_GE(m.outputSymbolCount, 85);
    for (int i = 0; i < 42; ++i) {
        EXPECT_EQ(m.outputSymbols[size_t(1 + i)], lower[i].unicode()) << i;
        EXPECT_EQ(m.outputSymbols[size_t(43 + i)], lower[i].toUpper().unicode()) << i;
    }
    EXPECT_EQ(m.kernelSize, 5);
    EXPECT_EQ(m.channelCount % 8, 0);
    EXPECT_NE(m.inputSymbol(u'\u0628'), Zaze2KzModel::kUnknownInputSymbol);
    EXPECT_EQ(m.inputSymbol(u'\u4E00'), Zaze2KzModel::kUnknownInputSymbol);

    // Binary search needs the words in byte order, distinct; skeleton keys ascending and distinct.
    ASSERT_GT(m.lexiconWordCount, 100000);
    for (size_t i = 1; i < size_t(m.lexiconWordCount); ++i)
        ASSERT_LT(wordText(m, i - 1), wordText(m, i)) << i;
    for (size_t i = 1; i < m.skeletonKeyLow.size(); ++i) {
        const uint64_t previous = uint64_t(m.skeletonKeyHigh[i - 1]) << 32 | m.skeletonKeyLow[i - 1];
        ASSERT_LT(previous, uint64_t(m.skeletonKeyHigh[i]) << 32 | m.skeletonKeyLow[i]) << i;
    }
    for (size_t i = 1; i < m.bigramKeys.size(); ++i)
        ASSERT_LT(m.bigramKeys[i - 1], m.bigramKeys[i]) << i;
}

TEST(Zaze2KzShippedBundle, FrequentWordsReachTheClassThatSkipsTheNetwork)
{
    const Zaze2KzModel &m = shippedEngine().model();
    const auto frequencyOf = [&](std::string_view word) {
        for (size_t i = 0; i < size_t(m.lexiconWordCount); ++i) {
            if (wordText(m, i) == word)
                return int(m.lexiconFrequencyClass[i]);
        }
        return -1;
    };
    for (const char *word : {"және", "үшін", "бар", "болады"})
        EXPECT_GE(frequencyOf(word), 195) << word;
    EXPECT_LT(frequencyOf("абажадай"), 195);
}

// The index keys were computed when the bundle was built; the engine must find a lexicon word from its Zaze
// spelling (the rules' output) through its own skeleton and key functions.
TEST(Zaze2KzShippedBundle, SkeletonLookupFindsLexiconWordsFromTheirZaze)
{
    Zaze2KzLexicon &lexicon = shippedEngine().lexicon();
    for (const char *word : {"және", "үшін", "болады", "абажадай", "кітап", "сөздік", "қазақстан", "мұғалім", "ғылым",
             "көмек", "әке", "шығу", "ойын", "күй"}) {
        const QString text = QString::fromUtf8(word);
        const int id = lexicon.lookupLexiconWord(text);
        ASSERT_GE(id, 0) << word;
        const QString zaze = Kz2ZazeService::kz2zaze(text);
        const int entry = lexicon.findSkeleton(Zaze2KzLetterRules::normalizeZazeSkeleton(zaze));
        ASSERT_GE(entry, 0) << word;
        const std::span<const int32_t> postings = lexicon.skeletonPostings(entry);
        EXPECT_NE(std::find(postings.begin(), postings.end(), id), postings.end()) << word;
    }
}

// The trainer's rows were computed in double precision from the binary16 weights the bundle stores; the engine
// computes in floats with its SiLU approximation: they agree to about 1e-5, well inside the tolerance.
TEST(Zaze2KzShippedBundle, EngineRowsMatchTheTrainersRows)
{
    const QByteArray fixture = readFile(testPaths::testData(QStringLiteral("zaze2kz_trainer_rows.json")));
    ASSERT_FALSE(fixture.isEmpty());
    const nlohmann::json expected = nlohmann::json::parse(fixture.toStdString());
    const QString text = QString::fromStdString(expected.at("text").get<std::string>());
    Zaze2KzCtcEngine &engine = shippedEngine();
    Zaze2KzEncoder &encoder = engine.encoder();
    const int symbols = engine.model().outputSymbolCount;

    for (const nlohmann::json &window : expected.at("windows")) {
        const int start = window.at("start"), length = window.at("length");
        std::vector<int> rangeStarts, rangeEnds;
        for (const nlohmann::json &word : window.at("words")) {
            rangeStarts.push_back(word.at("offset"));
            rangeEnds.push_back(rangeStarts.back() + word.at("length").get<int>());
        }
        encoder.ensureSeqCapacity(length);
        encoder.encodeWindowStates(text, start, length, rangeStarts, rangeEnds);
        for (const nlohmann::json &word : window.at("words")) {
            const int offset = word.at("offset"), wordLength = word.at("length");
            encoder.ensureWordCapacity(wordLength);
            encoder.computeWordSpanLogProbs(offset, wordLength);
            const auto rows = encoder.logProbRows();
            const nlohmann::json &expectedRows = word.at("rows");
            ASSERT_EQ(expectedRows.size(), size_t(2 * wordLength));
            for (size_t f = 0; f < expectedRows.size(); ++f) {
                for (int s = 0; s < symbols; ++s) {
                    const double want = expectedRows[f][size_t(s)];
                    ASSERT_NEAR(rows[f * size_t(symbols) + size_t(s)], want, 1e-3 + 1e-4 * std::abs(want))
                        << "window " << start << "+" << length << ", word at " << offset << ", frame " << f
                        << ", symbol " << s;
                }
            }
        }
    }
}

// The build puts the bundle where the running program looks for it (the shared asset folder beside bin/), and the
// application's own reader finds it there; a moved asset folder is followed by both asset-root functions.
TEST(Zaze2KzShippedBundle, ApplicationServiceLoadsItFromTheAssetFolder)
{
    ApplicationPaths::setAssetRoot({});
    const QByteArray shipped = readFile(testPaths::source(QStringLiteral("assets/runtime/r6_zaze2kz_ctc.gz")));
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(Zaze2KzCtcService::readApplicationAsset(), shipped);
    EXPECT_EQ(AssetBundle::root().rootDir(), ApplicationPaths::assetRoot());

    FakeClock clock;
    Zaze2KzCtcService service(clock, Zaze2KzCtcService::readApplicationAsset);
    EXPECT_EQ(runTask(clock, service.zaze2kaz(QStringLiteral("قازاقستان رەسپۋبليكاسى"))),
        QStringLiteral("Қазақстан Республикасы"));

    AssetBundle::setRootDir(QStringLiteral("/nonexistent-asset-folder"));
    EXPECT_EQ(ApplicationPaths::assetRoot(), QStringLiteral("/nonexistent-asset-folder"));
    EXPECT_THROW(Zaze2KzCtcService::readApplicationAsset(), AssetBundle::Error);
    ApplicationPaths::setAssetRoot({});
}
