/*
 * Parses an R6TC bundle, one little-endian stream, into a Zaze2KzModel. readModel walks it front
 * to back through take, which checks the bounds and moves the position, so the order of the reads
 * is the format itself. The header comes first because its dimensions fix the expected length of
 * each tensor; alphabets, tensors, lexicon, skeleton index and word pairs follow. Weights are
 * widened from 16 bits to float, and the matrices are rearranged into panels of 8 rows. A broken
 * rule throws FormatError and short input std::out_of_range, so a partial model is never returned.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_fp16_table.h"
#include "app/utils/errors/format_error.h"

#include <QString>
#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
constexpr uint32_t kVersion = 2;
constexpr int kMinInputSymbols = 2; // symbol 1 is the unknown symbol
constexpr int kMinOutputSymbols = 85; // blank, 42 lowercase letters, 42 capitals
constexpr int64_t kMaxConvReach = 1 << 24; // dilation x (kernel - 1): far beyond any window

// std::to_string has no 128-bit overload, and a product of three 32-bit dimensions can need 96
// bits. The loop runs at least once, so 0 gives "0".
std::string decimal(unsigned __int128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

[[noreturn]] void formatFault(const std::string &message)
{
    throw FormatError(message);
}

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters:
// 02 01 00 00 gives 258.
uint32_t loadU32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t loadU16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Header values become int dimensions and index arithmetic; a value past INT_MAX could not come with its data.
int dimension(uint32_t value)
{
    if (value > uint32_t(INT_MAX))
        formatFault("R6TC header value out of range: " + std::to_string(value));
    return int(value);
}

void checkHeader(const Zaze2KzModel &m)
{
    // Checks the encoder and the pipeline rely on for their indexing.
    if (m.inputSymbolCount < kMinInputSymbols)
        formatFault("R6TC input alphabet too small: " + std::to_string(m.inputSymbolCount));
    if (m.outputSymbolCount < kMinOutputSymbols)
        formatFault("R6TC output alphabet too small: " + std::to_string(m.outputSymbolCount));
    // readAndPackConvPanels8 stores only full panels of 8 outputs; with 12 channels the last 4
    // would stay zero.
    if (m.channelCount % 8 != 0)
        formatFault("R6TC channel count is not a multiple of 8: " + std::to_string(m.channelCount));
    if (m.kernelSize < 1)
        formatFault("R6TC kernel size out of range: " + std::to_string(m.kernelSize));
}

void checkDilation(int32_t dilation, int kernelSize)
{
    // Widened to 64 bits before multiplying, so the product cannot overflow. Kernel size 5 with
    // dilation 8 reaches 32; kernel size 1 reaches 0 with any dilation.
    if (dilation < 1 || int64_t(dilation) * (kernelSize - 1) > kMaxConvReach)
        formatFault("R6TC dilation out of range: " + std::to_string(dilation));
}

// Sorted by code unit; of the symbols listed for one code unit the later one is kept.
std::vector<Zaze2KzModel::CodeSymbol> sortedLaterWins(std::vector<Zaze2KzModel::CodeSymbol> entries)
{
    // The sort must be stable: it keeps symbols of one code unit in their listed order, so the
    // last of each run is the later one. (a,3), (b,4), (a,7) becomes (a,7), (b,4).
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.code < b.code; });
    std::vector<Zaze2KzModel::CodeSymbol> unique;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 == entries.size() || entries[i + 1].code != entries[i].code)
            unique.push_back(entries[i]);
    }
    return unique;
}

// Fills two forms of one mapping: a direct table for code units below kInputTableSize, where
// unlisted ones give the unknown symbol, and a sorted list that covers the listed code units of
// any size.
void buildInputTables(Zaze2KzModel &m, const uint8_t *codes)
{
    std::vector<Zaze2KzModel::CodeSymbol> entries(size_t(m.inputSymbolCount));
    m.inputIndexTable.assign(Zaze2KzModel::kInputTableSize, Zaze2KzModel::kUnknownInputSymbol);
    for (int i = 0; i < m.inputSymbolCount; ++i) {
        const char16_t code = loadU16(codes + 2 * size_t(i));
        entries[size_t(i)] = {code, i};
        if (code < Zaze2KzModel::kInputTableSize)
            m.inputIndexTable[code] = i; // the later symbol wins
    }
    m.inputIndexByCode = sortedLaterWins(std::move(entries));
}

void buildOutputTables(Zaze2KzModel &m, const uint8_t *codes)
{
    m.outputSymbols.resize(size_t(m.outputSymbolCount));
    std::vector<Zaze2KzModel::CodeSymbol> entries;
    // 0 stands for "no symbol" here, which works because symbol 0 is the blank and is kept out of
    // both lookups.
    m.outputIndexTable.assign(Zaze2KzModel::kOutputTableSize, 0);
    for (int i = 0; i < m.outputSymbolCount; ++i) {
        const char16_t code = loadU16(codes + 2 * size_t(i));
        m.outputSymbols[size_t(i)] = code;
        if (i == 0)
            continue; // the blank is never matched
        entries.push_back({code, i});
        if (code < Zaze2KzModel::kOutputTableSize)
            m.outputIndexTable[code] = i;
    }
    m.outputIndexByCode = sortedLaterWins(std::move(entries));
    m.outputUpperIndexTable.resize(Zaze2KzModel::kOutputTableSize);
    // Comes after the tables above, since it looks symbols up in them. Only the first code unit of
    // the uppercase text counts; when the alphabet lacks that capital, the entry falls back to the
    // character's own symbol, or 0.
    for (int u = 0; u < Zaze2KzModel::kOutputTableSize; ++u) {
        const QString upper = QString(QChar(char16_t(u))).toUpper();
        const int upperSymbol = m.outputSymbol(upper.at(0).unicode());
        m.outputUpperIndexTable[size_t(u)] = upperSymbol != 0 ? upperSymbol : m.outputIndexTable[size_t(u)];
    }
}
} // namespace

Zaze2KzBundleReader::Zaze2KzBundleReader(QByteArrayView bytes)
    : m_bytes(bytes)
{
}

// Returns a pointer into the caller's bytes, valid only as long as they are, so the readers copy
// what they keep. Callers take the data before they allocate for it, so an inflated count fails
// here and not in a huge allocation.
const uint8_t *Zaze2KzBundleReader::take(uint64_t n)
{
    const auto left = uint64_t(m_bytes.size() - m_position);
    // Compared with what is left instead of adding n to the position, which could overflow.
    if (n > left) {
        throw std::out_of_range("R6TC bundle truncated: " + std::to_string(n) + " bytes needed at offset "
            + std::to_string(m_position) + ", " + std::to_string(left) + " left");
    }
    const auto *p = reinterpret_cast<const uint8_t *>(m_bytes.data()) + m_position;
    m_position += qsizetype(n);
    return p;
}

uint32_t Zaze2KzBundleReader::readU32()
{
    return loadU32(take(4));
}

int32_t Zaze2KzBundleReader::readI32()
{
    return int32_t(readU32());
}

uint16_t Zaze2KzBundleReader::readU16()
{
    return loadU16(take(2));
}

// Each tensor carries its own element count, which must equal the one the header implies. The
// comparison is made in 128 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
// tensor.
uint32_t Zaze2KzBundleReader::readTensorCount(unsigned __int128 expected, const char *messagePrefix)
{
    const uint32_t count = readU32();
    if (count != expected)
        formatFault(messagePrefix + decimal(expected) + ", got " + std::to_string(count));
    return count;
}

std::vector<float> Zaze2KzBundleReader::readFp16Flat(uint64_t expectedCount)
{
    const uint32_t count = readTensorCount(expectedCount, "R6TC tensor length mismatch: expected ");
    const uint8_t *data = take(uint64_t(count) * 2);
    const float *table = fp16Table();
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = table[loadU16(data + 2 * size_t(i))];
    return values;
}

// Turns a row-major matrix into panels that hold 8 rows side by side for each input; the rows left
// over form a narrower panel at the end. With 20 rows and 3 inputs, 16 rows are in full panels and
// base is 48. Row 9, input 2 lands at (1 x 3 + 2) x 8 + 1 = 41, and row 17, input 2 at 48 + 2 x 4
// + 1 = 57.
std::vector<float> Zaze2KzBundleReader::readAndPackLinearPanels8(uint32_t rows, uint32_t inputs)
{
    const uint32_t count
        = readTensorCount((unsigned __int128)rows * inputs, "R6TC linear tensor length mismatch: expected ");
    const uint8_t *data = take(uint64_t(count) * 2);
    const float *table = fp16Table();
    const size_t fullRows = rows / 8 * 8;
    const size_t remainder = rows - fullRows;
    const size_t base = fullRows * inputs;
    std::vector<float> packed(count);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t k = 0; k < inputs; ++k) {
            const float value = table[loadU16(data + 2 * (r * inputs + k))];
            if (r < fullRows)
                packed[((r / 8) * inputs + k) * 8 + r % 8] = value;
            else
                packed[base + k * remainder + (r - fullRows)] = value;
        }
    }
    return packed;
}

// The bundle orders the weights by output, input, tap; the packed form by panel, tap, input, row
// in the panel. With 16 outputs, 4 inputs and 3 taps, the weight of output 10, input 1, tap 2
// moves from (10 x 4 + 1) x 3 + 2 = 125 to ((1 x 3 + 2) x 4 + 1) x 8 + 2 = 170.
std::vector<float> Zaze2KzBundleReader::readAndPackConvPanels8(uint32_t outputs, uint32_t inputs, uint32_t taps)
{
    const uint32_t count
        = readTensorCount((unsigned __int128)outputs * inputs * taps, "R6TC conv tensor length mismatch: expected ");
    const uint8_t *data = take(uint64_t(count) * 2);
    const float *table = fp16Table();
    const size_t fullRows = outputs / 8 * 8; // rows past the last full panel stay zero
    std::vector<float> packed(count);
    for (size_t r = 0; r < fullRows; ++r) {
        for (size_t k = 0; k < inputs; ++k) {
            for (size_t t = 0; t < taps; ++t) {
                const float value = table[loadU16(data + 2 * ((r * inputs + k) * taps + t))];
                packed[(((r / 8) * taps + t) * inputs + k) * 8 + r % 8] = value;
            }
        }
    }
    return packed;
}

// Each entry is the difference from the key before it: 5, 3, 10 gives 5, 8, 18. The sum is
// unsigned because overflow of a signed one would be undefined.
std::vector<int64_t> Zaze2KzBundleReader::readDeltaDecodedPackedKeys(uint32_t count)
{
    const uint8_t *data = take(uint64_t(count) * 8);
    std::vector<int64_t> keys(count);
    uint64_t running = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t low = loadU32(data + 8 * size_t(i));
        const uint64_t high = loadU32(data + 8 * size_t(i) + 4);
        running += high << 32 | low; // wraps modulo 2^64
        keys[i] = int64_t(running);
    }
    return keys;
}

Zaze2KzModel Zaze2KzBundleReader::readModel(QByteArrayView bundle)
{
    // The size test comes first, so memcmp never reads past a short input; 8 bytes cover the magic
    // and the version.
    if (bundle.size() < 8 || std::memcmp(bundle.data(), "R6TC", 4) != 0)
        formatFault("Invalid R6TC bundle magic header");
    Zaze2KzBundleReader reader(bundle);
    reader.take(4);
    const uint32_t version = reader.readU32();
    if (version != kVersion)
        formatFault("Unsupported R6TC bundle version: " + std::to_string(version));

    Zaze2KzModel m;
    m.inputSymbolCount = dimension(reader.readU32());
    m.outputSymbolCount = dimension(reader.readU32());
    m.embeddingDim = dimension(reader.readU32());
    m.channelCount = dimension(reader.readU32());
    m.kernelSize = dimension(reader.readU32());
    m.layerCount = dimension(reader.readU32());
    m.headDim = dimension(reader.readU32());
    // Has to pass before the dimensions size or index anything below.
    checkHeader(m);
    const uint32_t A = m.inputSymbolCount, B = m.outputSymbolCount, C = m.embeddingDim, D = m.channelCount,
                   E = m.kernelSize, F = m.layerCount, G = m.headDim;

    // Taken before the resize, so a false layer count fails on the bounds first.
    const uint8_t *dilations = reader.take(uint64_t(F) * 4);
    m.dilations.resize(F);
    for (uint32_t l = 0; l < F; ++l) {
        m.dilations[l] = int32_t(loadU32(dilations + 4 * size_t(l)));
        checkDilation(m.dilations[l], m.kernelSize);
    }

    buildInputTables(m, reader.take(uint64_t(A) * 2));
    buildOutputTables(m, reader.take(uint64_t(B) * 2));

    m.embedding = reader.readFp16Flat(uint64_t(A) * C);
    m.inputConvWeights = reader.readAndPackConvPanels8(D, C, E);
    m.inputConvBias = reader.readFp16Flat(D);
    m.inputProjWeights = reader.readAndPackLinearPanels8(D, C);
    m.inputProjBias = reader.readFp16Flat(D);
    m.inputNormGamma = reader.readFp16Flat(D);
    m.inputNormBeta = reader.readFp16Flat(D);
    // The layers lie one after another, each complete with weights, bias, gamma and beta, so these
    // four reads cannot be regrouped by kind.
    for (uint32_t l = 0; l < F; ++l) {
        m.layerConvWeights.push_back(reader.readAndPackConvPanels8(D, D, E));
        m.layerConvBias.push_back(reader.readFp16Flat(D));
        m.layerNormGamma.push_back(reader.readFp16Flat(D));
        m.layerNormBeta.push_back(reader.readFp16Flat(D));
    }
    // 2 * G cannot wrap: dimension caps G at INT_MAX, and twice that still fits 32 unsigned bits.
    m.headHiddenWeights = reader.readAndPackLinearPanels8(2 * G, D);
    m.headHiddenBias = reader.readFp16Flat(uint64_t(2) * G);
    m.headOutputWeights = reader.readAndPackLinearPanels8(B, G);
    m.headOutputBias = reader.readFp16Flat(B);

    const uint32_t wordCount = reader.readU32();
    const uint32_t textBytes = reader.readU32();
    const uint8_t *text = reader.take(textBytes);
    // The lexicon is stored in columns with one byte per word, so a spelling has at most 255 bytes
    // and one word id indexes all the columns.
    const uint8_t *lengths = reader.take(wordCount);
    const uint8_t *casing = reader.take(wordCount);
    const uint8_t *frequency = reader.take(wordCount);
    m.lexiconWordCount = dimension(wordCount);
    m.lexiconText.assign(text, text + textBytes);
    m.lexiconLengths.assign(lengths, lengths + wordCount);
    m.lexiconCasingClass.assign(casing, casing + wordCount);
    m.lexiconFrequencyClass.assign(frequency, frequency + wordCount);
    m.lexiconOffsets.resize(wordCount);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < wordCount; ++i) {
        // Lengths 3, 5, 2 give offsets 0, 3, 8 and a total of 10. The sum is kept in 64 bits and
        // clamped for storage; a sum that needed the clamp cannot equal textBytes and is refused
        // below.
        m.lexiconOffsets[i] = uint32_t(std::min<uint64_t>(offset, UINT32_MAX));
        offset += lengths[i];
    }
    // Spellings are the blob cut at the running sums of the lengths; they must cover it exactly.
    if (offset != textBytes)
        formatFault("R6TC lexicon text length mismatch: expected " + std::to_string(textBytes) + ", got "
            + std::to_string(offset));

    const uint32_t skeletonCount = reader.readU32();
    const uint8_t *keys = reader.take(uint64_t(skeletonCount) * 8);
    const uint8_t *postingCounts = reader.take(uint64_t(skeletonCount) * 2);
    m.skeletonKeyLow.resize(skeletonCount);
    m.skeletonKeyHigh.resize(skeletonCount);
    m.skeletonPostingCount.resize(skeletonCount);
    m.skeletonPostingStart.resize(skeletonCount);
    uint64_t postingTotal = 0;
    for (uint32_t i = 0; i < skeletonCount; ++i) {
        m.skeletonKeyLow[i] = loadU32(keys + 8 * size_t(i));
        m.skeletonKeyHigh[i] = loadU32(keys + 8 * size_t(i) + 4);
        m.skeletonPostingCount[i] = loadU16(postingCounts + 2 * size_t(i));
        // Postings of all skeletons share one array, and each skeleton owns a run of it: counts 2,
        // 0, 3 give starts 0, 2, 2 and a total of 5.
        m.skeletonPostingStart[i] = uint32_t(std::min<uint64_t>(postingTotal, UINT32_MAX));
        postingTotal += m.skeletonPostingCount[i];
    }
    const uint32_t postingCount = reader.readU32();
    // Equality here means that each run lies inside the postings array.
    if (postingTotal != postingCount)
        formatFault("R6TC posting count mismatch: expected " + std::to_string(postingCount) + ", got "
            + std::to_string(postingTotal));
    const uint8_t *postings = reader.take(uint64_t(postingCount) * 4);
    m.skeletonPostings.resize(postingCount);
    for (uint32_t i = 0; i < postingCount; ++i) {
        const auto id = int32_t(loadU32(postings + 4 * size_t(i)));
        // Postings are word ids; checked once here, each stored one is a valid index into the
        // lexicon columns.
        if (id < 0 || uint32_t(id) >= wordCount)
            formatFault("R6TC posting out of range: " + std::to_string(id));
        m.skeletonPostings[i] = id;
    }

    const uint32_t bigramCount = reader.readU32();
    m.bigramKeys = reader.readDeltaDecodedPackedKeys(bigramCount);
    // Strengths run parallel to bigramKeys: the position at which a key is found is also the index
    // of its strength.
    const uint8_t *strengths = reader.take(bigramCount);
    m.bigramStrength.assign(strengths, strengths + bigramCount);
    // Each pair list has its own count in front, read just before its keys.
    m.capitaliseAfterPairs = reader.readDeltaDecodedPackedKeys(reader.readU32());
    m.capitaliseBeforePairs = reader.readDeltaDecodedPackedKeys(reader.readU32());
    return m;
}
