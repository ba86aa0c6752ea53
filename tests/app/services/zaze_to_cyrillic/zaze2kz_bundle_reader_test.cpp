/*
 * Writes bundles with the tool's writer, reads them back through readModel and compares the
 * resulting model with the contents that went in. The bundle cases build on lexiconBundle, several
 * of them after a small change, and loadError turns the reader's exceptions into text that can be
 * compared. Damaged input comes in two forms: contents that disagree with each other, which the
 * writer stores as given, and raw bytes that are cut or patched after writing. The last cases
 * cover half-precision numbers and the loading of a gzip-compressed bundle into the engine.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_fp16_table.h"
#include "app/utils/errors/format_error.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {
// A small bundle with a lexicon of three words and every key list filled.
Zaze2KzBundleContents lexiconBundle()
{
    Zaze2KzBundleShape shape;
    shape.headDim = 5; // 2G = 10 hidden rows: one full panel and a remainder of two
    // The fixed seed gives the same weights in every run; the tests compare the model with these
    // contents, not with literal weights.
    Zaze2KzBundleContents c = randomZaze2KzBundle(shape, 7);
    // Each entry holds the text, the casing class and the frequency class. Text is measured in
    // UTF-8 bytes, not letters: the three words take 8, 12 and 4 bytes.
    c.words = {{"алма", 0, 120}, {"алматы", 1, 200}, {"қр", 2, 30}};
    // The first key has 1 in its upper 32 bits and 2 in its lower ones. The second has its top bit
    // set, so it covers keys that would be negative as signed numbers.
    c.skeletons = {{0x0000000100000002ull, {0, 1}}, {0xFFFFFFFF00000001ull, {2}}};
    c.bigrams = {{packZaze2KzPairKey(0, 1), 18}, {packZaze2KzPairKey(2, 0), 9}};
    c.capitaliseAfterPairs = {packZaze2KzPairKey(1, 2)};
    c.capitaliseBeforePairs = {};
    return c;
}

// Returns "loaded" on success, the bare message of a FormatError, or an out_of_range message
// behind a prefix, so that a test can tell wrong contents from data that ends too soon. Any other
// exception passes through and fails the test.
std::string loadError(const QByteArray &bundle)
{
    try {
        Zaze2KzBundleReader::readModel(bundle);
    } catch (const FormatError &error) {
        return error.what();
    } catch (const std::out_of_range &error) {
        return std::string("out of range: ") + error.what();
    }
    return "loaded";
}
} // namespace

TEST(Zaze2KzBundleReader, RoundTripsWhatTheWriterWrote)
{
    const Zaze2KzBundleContents c = lexiconBundle();
    const Zaze2KzModel m = Zaze2KzBundleReader::readModel(writeZaze2KzBundle(c));

    EXPECT_EQ(m.inputSymbolCount, 12);
    EXPECT_EQ(m.outputSymbolCount, 85);
    EXPECT_EQ(m.embeddingDim, 4);
    EXPECT_EQ(m.channelCount, 8);
    EXPECT_EQ(m.kernelSize, 5);
    EXPECT_EQ(m.layerCount, 2);
    EXPECT_EQ(m.headDim, 5);
    EXPECT_EQ(m.dilations, (std::vector<int32_t> {1, 2}));
    EXPECT_EQ(m.embedding, c.embedding);
    EXPECT_EQ(m.inputConvBias, c.inputConvBias);
    EXPECT_EQ(m.layerNormBeta[1], c.layers[1].normBeta);
    EXPECT_EQ(m.headOutputBias, c.headOutputBias);

    // Linear panels, R = 10, K = 8: rows 0-7 interleaved by eight, rows 8-9 input-major after them.
    const size_t K = 8;
    for (size_t r = 0; r < 10; ++r) {
        for (size_t k = 0; k < K; ++k) {
            // For r = 2, k = 3 the weight lies at 3 * 8 + 2 = 26. For r = 9, k = 3 it lies behind
            // the full panel's 64 weights, at 64 + 3 * 2 + 1 = 71, while the writer's row-major
            // source has it at 9 * 8 + 3 = 75.
            const size_t at = r < 8 ? k * 8 + r : 8 * K + k * 2 + (r - 8);
            EXPECT_EQ(m.headHiddenWeights[at], c.headHiddenWeights[r * K + k]) << r << "," << k;
        }
    }
    // Convolution panels: D = 8, C = 4, E = 5, tap-major inside the panel.
    for (size_t r = 0; r < 8; ++r)
        for (size_t k = 0; k < 4; ++k)
            for (size_t t = 0; t < 5; ++t)
                EXPECT_EQ(m.inputConvWeights[(t * 4 + k) * 8 + r], c.inputConvWeights[(r * 4 + k) * 5 + t]);

    EXPECT_EQ(m.lexiconWordCount, 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(m.lexiconText.data()), qsizetype(m.lexiconText.size())),
        QByteArray("алмаалматықр"));
    // Offsets are byte positions in the joined text and carry no closing entry, so the end of a
    // word is its offset plus its length: 20 + 4 = 24 for the last one.
    EXPECT_EQ(m.lexiconOffsets, (std::vector<uint32_t> {0, 8, 20}));
    EXPECT_EQ(m.lexiconLengths, (std::vector<uint8_t> {8, 12, 4}));
    EXPECT_EQ(m.lexiconCasingClass, (std::vector<uint8_t> {0, 1, 2}));
    EXPECT_EQ(m.lexiconFrequencyClass, (std::vector<uint8_t> {120, 200, 30}));
    // The 64-bit keys are split into two parallel arrays, and entry i of both belongs to the same
    // skeleton.
    EXPECT_EQ(m.skeletonKeyLow, (std::vector<uint32_t> {2, 1}));
    EXPECT_EQ(m.skeletonKeyHigh, (std::vector<uint32_t> {1, 0xFFFFFFFF}));
    EXPECT_EQ(m.skeletonPostingCount, (std::vector<uint16_t> {2, 1}));
    // Each start is the sum of the counts before it: the first skeleton owns postings 0 and 1, the
    // second owns posting 2.
    EXPECT_EQ(m.skeletonPostingStart, (std::vector<uint32_t> {0, 2}));
    EXPECT_EQ(m.skeletonPostings, (std::vector<int32_t> {0, 1, 2}));
    // A pair key holds the first id above bit 20 and the second id below it, so (0, 1) packs to 1
    // and (2, 0) to 2097152.
    EXPECT_EQ(m.bigramKeys, (std::vector<int64_t> {1, (int64_t(2) << 20)}));
    EXPECT_EQ(m.bigramStrength, (std::vector<uint8_t> {18, 9}));
    EXPECT_EQ(m.capitaliseAfterPairs, (std::vector<int64_t> {(int64_t(1) << 20) | 2}));
    EXPECT_TRUE(m.capitaliseBeforePairs.empty());
}

TEST(Zaze2KzBundleReader, BuildsTheAlphabetTables)
{
    Zaze2KzBundleContents c = lexiconBundle();
    c.inputAlphabet[5] = c.inputAlphabet[3]; // listed twice: the later symbol wins
    c.inputAlphabet[6] = c.inputAlphabet[8] = u'\uFB50'; // the same above the table's range
    c.outputAlphabet += u"ә€"; // a second symbol for a letter (the later wins), and one above the table
    // Each output symbol needs headDim weights and one bias. Without the extra entries for the two
    // new symbols the tensor lengths would no longer match the alphabet and the bundle would be
    // refused.
    c.headOutputWeights.resize(c.headOutputWeights.size() + 2 * c.headDim, 0.0f);
    c.headOutputBias.resize(c.headOutputBias.size() + 2, 0.0f);
    const Zaze2KzModel m = Zaze2KzBundleReader::readModel(writeZaze2KzBundle(c));

    EXPECT_EQ(m.inputSymbol(c.inputAlphabet[3]), 5);
    EXPECT_EQ(m.inputSymbol(c.inputAlphabet[4]), 4);
    EXPECT_EQ(m.inputSymbol(u'\uFB50'), 8);
    EXPECT_EQ(m.inputSymbol(u'x'), 1); // not listed: the unknown symbol
    EXPECT_EQ(m.inputSymbol(u'\uFB51'), 1);
    EXPECT_EQ(m.inputSymbol(0xFFFD), 1);
    // Character 0 gives symbol 0, which differs from the unknown symbol 1 that unlisted characters
    // get.
    EXPECT_EQ(m.inputSymbol(0), 0);

    EXPECT_EQ(m.outputSymbols[0], u'_');
    // For output symbols 0 means both the blank and "not in the alphabet", so a caller cannot tell
    // the two apart from the index alone.
    EXPECT_EQ(m.outputSymbol(u'_'), 0); // the blank is never entered
    EXPECT_EQ(m.outputSymbol(u'а'), 1);
    EXPECT_EQ(m.outputSymbol(u'ә'), 85);
    EXPECT_EQ(m.outputSymbol(u'А'), 43);
    EXPECT_EQ(m.outputSymbol(u'€'), 86);
    EXPECT_EQ(m.outputSymbol(u'₸'), 0);
    EXPECT_EQ(m.outputUpperIndexTable[u'а'], 43);
    EXPECT_EQ(m.outputUpperIndexTable[u'я'], 84);
    EXPECT_EQ(m.outputUpperIndexTable[u'Я'], 84);
    // The capital's index does not depend on which duplicate of the small letter won: ә itself is
    // now symbol 85, yet its capital is still 44.
    EXPECT_EQ(m.outputUpperIndexTable[u'ә'], 44); // upper-case form Ә is symbol 44
    EXPECT_EQ(m.outputUpperIndexTable[u'x'], 0); // neither the letter nor its capital
}

TEST(Zaze2KzBundleReader, DecodesDeltaKeysModulo2To64AndIgnoresTrailingBytes)
{
    Zaze2KzBundleContents c = lexiconBundle();
    // Keys are stored as differences. From 2^64 - 2 to 3 the step is 5, and adding 5 modulo 2^64
    // gives 3 again. The first key reads as -2 in the signed result.
    c.capitaliseBeforePairs = {0xFFFFFFFFFFFFFFFEull, 3}; // the second delta wraps past 2^64
    QByteArray bytes = writeZaze2KzBundle(c);
    bytes.append("trailing bytes");
    const Zaze2KzModel m = Zaze2KzBundleReader::readModel(bytes);
    EXPECT_EQ(m.capitaliseBeforePairs, (std::vector<int64_t> {-2, 3}));
}

TEST(Zaze2KzBundleReader, FailsWithTheFormatMessages)
{
    const QByteArray good = writeZaze2KzBundle(lexiconBundle());
    // Changes a fresh copy of the bundle and writes it, so no row sees the change of another.
    const auto withContents = [](const std::function<void(Zaze2KzBundleContents &)> &change) {
        Zaze2KzBundleContents c = lexiconBundle();
        change(c);
        return writeZaze2KzBundle(c);
    };
    // Only the eight header bytes are kept: the magic has to be checked before anything behind the
    // header is read, or this row would report a truncation instead.
    QByteArray badMagic = good.left(8);
    badMagic[3] = 'X';
    QByteArray version1 = good;
    version1[4] = 1;
    // The sizes in the messages follow from the small bundle. The embedding has 12 * 4 = 48 values
    // and a layer convolution 8 * 8 * 5 = 320. With the last layer gone, the reader meets a tensor
    // of 80 weights, the size of the head's 10 * 8, where it expects a convolution. The huge
    // channel count is still a multiple of 8, and 2147483640 * 4 * 5 = 42949672800 is reported in
    // full only with 64-bit arithmetic.
    const struct {
        const char *name;
        QByteArray bytes;
        // In the last row a word of 300 bytes meets a length kept in one byte, where it becomes
        // 300 - 256 = 44. The lengths then add up to 8 + 12 + 44 = 64, against 320 bytes of text.
        std::string message;
    } rows[] = {
        {"sevenBytes", good.left(7), "Invalid R6TC bundle magic header"},
        {"fourthMagicByte", badMagic, "Invalid R6TC bundle magic header"},
        {"version1", version1, "Unsupported R6TC bundle version: 1"},
        {"embeddingOneShort", withContents([](auto &c) { c.embedding.pop_back(); }),
            "R6TC tensor length mismatch: expected 48, got 47"},
        {"projectionOneLong", withContents([](auto &c) { c.inputProjWeights.push_back(0); }),
            "R6TC linear tensor length mismatch: expected 32, got 33"},
        {"layerConvOneShort", withContents([](auto &c) { c.layers[1].convWeights.pop_back(); }),
            "R6TC conv tensor length mismatch: expected 320, got 319"},
        {"missingLayer", withContents([](auto &c) { c.layers.pop_back(); }),
            "R6TC conv tensor length mismatch: expected 320, got 80"},
        {"hugeDimensions", withContents([](auto &c) { c.channelCount = 0x7FFFFFF8; }),
            "R6TC conv tensor length mismatch: expected 42949672800, got 160"},
        // Checks beyond the format's own, for what the encoder and the pipeline index with.
        {"outputAlphabet84", withContents([](auto &c) { c.outputAlphabet.pop_back(); }),
            "R6TC output alphabet too small: 84"},
        {"inputAlphabet1", withContents([](auto &c) { c.inputAlphabet.resize(1); }),
            "R6TC input alphabet too small: 1"},
        {"channels12", withContents([](auto &c) { c.channelCount = 12; }),
            "R6TC channel count is not a multiple of 8: 12"},
        {"kernel0", withContents([](auto &c) { c.kernelSize = 0; }), "R6TC kernel size out of range: 0"},
        {"dilation0", withContents([](auto &c) { c.dilations[1] = 0; }), "R6TC dilation out of range: 0"},
        {"dilationNegative", withContents([](auto &c) { c.dilations[0] = -3; }), "R6TC dilation out of range: -3"},
        {"postingPastWords", withContents([](auto &c) { c.skeletons[1].postings = {3}; }),
            "R6TC posting out of range: 3"},
        {"postingNegative", withContents([](auto &c) { c.skeletons[0].postings[1] = -1; }),
            "R6TC posting out of range: -1"},
        {"wordLengthsPastText", withContents([](auto &c) { c.words[2].text = std::string(300, 'a'); }),
            "R6TC lexicon text length mismatch: expected 320, got 64"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loadError(row.bytes), row.message);
    }
}

TEST(Zaze2KzBundleReader, EveryTruncationFailsWithoutReadingPastTheEnd)
{
    const QByteArray good = writeZaze2KzBundle(lexiconBundle());
    ASSERT_EQ(loadError(good), "loaded");
    for (qsizetype size = 0; size < good.size(); ++size) {
        // A copy of exactly the prefix, so that AddressSanitizer sees any read past it.
        const QByteArray prefix(good.constData(), size);
        const std::string error = loadError(prefix);
        EXPECT_NE(error, "loaded") << size;
        // Shorter prefixes fail on the header, with another message. From eight bytes on the
        // header is whole, so the reader must report the truncation itself; rfind with position 0
        // tests for a leading match.
        if (size >= 8) {
            EXPECT_EQ(error.rfind("out of range: R6TC bundle truncated", 0), 0u) << size << ": " << error;
        }
    }
}

TEST(Zaze2KzBundleReader, CountsLargerThanTheDataAreRangeErrors)
{
    Zaze2KzBundleContents c = lexiconBundle();
    QByteArray bytes = writeZaze2KzBundle(c);
    // The input alphabet count claims a billion symbols: nothing is sized from it before its bytes are there.
    bytes[8] = 0;
    // Counts are little-endian, so the bytes 00 00 00 40 read as 0x40000000 = 1073741824.
    bytes[9] = 0;
    bytes[10] = 0;
    bytes[11] = 0x40;
    EXPECT_EQ(loadError(bytes).rfind("out of range: R6TC bundle truncated", 0), 0u);
}

TEST(Zaze2KzFp16, DecodesTheBinary16Patterns)
{
    // The rows include the smallest and the largest subnormal (0x0001 and 0x03FF), the largest
    // finite value (0x7BFF) and a rounded third: 0x3555 is (1 + 341/1024) / 4.
    const struct {
        uint16_t bits;
        float value;
    } rows[] = {{0x3C00, 1.0f}, {0xC000, -2.0f}, {0x0001, std::ldexp(1.0f, -24)},
        {0x7C00, std::numeric_limits<float>::infinity()}, {0xFC00, -std::numeric_limits<float>::infinity()},
        {0x8000, 0.0f}, {0x03FF, 1023.0f * std::ldexp(1.0f, -24)}, {0x7BFF, 65504.0f}, {0x3555, 0.333251953125f}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bits);
        EXPECT_EQ(decodeFp16(row.bits), row.value);
        // The sign bit is masked out because 0x8000 is negative zero: it equals the 0.0f in its
        // row, but that 0.0f is encoded without the sign.
        EXPECT_EQ(encodeFp16(row.value) & 0x7FFF, row.bits & 0x7FFF); // the writer's encoding is its inverse
    }
    EXPECT_TRUE(std::isnan(decodeFp16(0x7E00)));
    EXPECT_TRUE(std::isnan(decodeFp16(0x7C01)));
    EXPECT_EQ(encodeFp16(std::nanf("")) & 0x7C00, 0x7C00);
    // 1 + 2^-11 lies halfway between 0x3C00 and 0x3C01, and the even pattern wins. The next line
    // goes past the largest finite value, 65504, and becomes infinity.
    EXPECT_EQ(encodeFp16(1.0f + std::ldexp(1.0f, -11)), 0x3C00); // a tie rounds to even
    EXPECT_EQ(encodeFp16(1e6f), 0x7C00);
}

TEST(Zaze2KzCtcEngine, LoadsTheGzipAsset)
{
    const QByteArray bundle = writeZaze2KzBundle(lexiconBundle());
    const std::unique_ptr<Zaze2KzCtcEngine> engine = Zaze2KzCtcEngine::fromGzipBytes(gzipZaze2KzBundle(bundle));
    EXPECT_EQ(engine->model().lexiconWordCount, 3);
    EXPECT_EQ(engine->model().headDim, 5);

    QByteArray corrupt = gzipZaze2KzBundle(bundle);
    // XOR with a nonzero value is certain to change the byte, whatever the compressor put there.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    EXPECT_THROW(Zaze2KzCtcEngine::fromGzipBytes(corrupt), FormatError);
    EXPECT_THROW(Zaze2KzCtcEngine::fromGzipBytes(bundle), FormatError); // not gzip at all
}
