/*
 * Finds words, skeletons and id pairs by binary search in tables that must already be sorted, and
 * reports a miss as -1. Instance lookups first encode their text into a shared member buffer,
 * overwriting what the previous one left there. A word is then compared byte by byte with the
 * stored text, while a skeleton is hashed and sought by its key. The entry found for a skeleton
 * leads to a slice of word ids, which can be turned back into text.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"

#include "app/utils/text/fnv.h"

#include <algorithm>
#include <cstring>

Zaze2KzLexicon::Zaze2KzLexicon(const Zaze2KzModel &model)
    : m_model(model)
    , m_utf8Scratch(kInitialScratchBytes)
{
}

int Zaze2KzLexicon::encodeUtf8Scratch(QStringView text)
{
    return encodeUtf8(text, m_utf8Scratch);
}

int Zaze2KzLexicon::encodeUtf8(QStringView text, std::vector<uint8_t> &buffer)
{
    const size_t units = size_t(text.size());
    // Four bytes per code unit always suffice: a single unit takes at most three, and a surrogate
    // pair takes four for its two units. The loop below can therefore write without checking for
    // room.
    if (buffer.size() < 4 * units)
        buffer.resize(std::max(4 * units, 2 * buffer.size()));
    uint8_t *out = buffer.data();
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = text[qsizetype(i)].unicode();
        if (u < 0x80) {
            out[n++] = uint8_t(u);
        } else if (u < 0x800) {
            out[n++] = uint8_t(0xC0 | u >> 6);
            out[n++] = uint8_t(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && text[qsizetype(i + 1)].isLowSurrogate()) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
            // 98 80.
            const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[qsizetype(i + 1)].unicode() - 0xDC00);
            out[n++] = uint8_t(0xF0 | cp >> 18);
            out[n++] = uint8_t(0x80 | (cp >> 12 & 0x3F));
            out[n++] = uint8_t(0x80 | (cp >> 6 & 0x3F));
            out[n++] = uint8_t(0x80 | (cp & 0x3F));
            ++i;
        } else {
            out[n++] = uint8_t(0xE0 | u >> 12);
            out[n++] = uint8_t(0x80 | (u >> 6 & 0x3F));
            out[n++] = uint8_t(0x80 | (u & 0x3F));
        }
    }
    return int(n);
}

// Relies on the stored words being in ascending order of their UTF-8 bytes, a word coming before
// any longer word that starts with it.
int Zaze2KzLexicon::lookupLexiconWord(QStringView word)
{
    const int length = encodeUtf8Scratch(word);
    const uint8_t *key = m_utf8Scratch.data();
    int lo = 0, hi = m_model.lexiconWordCount - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint8_t *stored = m_model.lexiconText.data() + m_model.lexiconOffsets[size_t(mid)];
        const int storedLength = m_model.lexiconLengths[size_t(mid)];
        const int common = std::min(length, storedLength);
        int order = common == 0 ? 0 : std::memcmp(stored, key, size_t(common)); // memcmp compares unsigned bytes
        // With equal leading bytes the shorter text comes first: 4 stored bytes against a key of 6
        // give -2, so the search moves up.
        if (order == 0)
            order = storedLength - length;
        if (order == 0)
            return mid;
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

Zaze2KzLexicon::KeyHalves Zaze2KzLexicon::fnv1a64Utf8(QStringView text)
{
    const int length = encodeUtf8Scratch(text);
    // Only the first length bytes belong to this text; the buffer may be longer and hold remains
    // of earlier lookups.
    const quint64 hash = fnv::hash64(QByteArrayView(m_utf8Scratch.data(), length));
    return {uint32_t(hash >> 32), uint32_t(hash)};
}

uint64_t Zaze2KzLexicon::skeletonKey(QStringView skeleton)
{
    // A local buffer lets this static method work without an instance and leaves the scratch of
    // other lookups alone.
    std::vector<uint8_t> bytes;
    const int length = encodeUtf8(skeleton, bytes);
    return fnv::hash64(QByteArrayView(bytes.data(), length));
}

// Entries must ascend by the high half and then by the low half, as one 64-bit number would. Keys
// alone are compared, not the skeleton's text.
int Zaze2KzLexicon::findSkeleton(QStringView skeleton)
{
    const KeyHalves key = fnv1a64Utf8(skeleton);
    int lo = 0, hi = int(m_model.skeletonKeyHigh.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const uint32_t high = m_model.skeletonKeyHigh[size_t(mid)];
        const uint32_t low = m_model.skeletonKeyLow[size_t(mid)];
        if (high == key.high && low == key.low)
            return mid;
        if (high < key.high || (high == key.high && low < key.low))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

std::span<const int32_t> Zaze2KzLexicon::skeletonPostings(int entry) const
{
    return std::span<const int32_t>(m_model.skeletonPostings)
        .subspan(m_model.skeletonPostingStart[size_t(entry)], m_model.skeletonPostingCount[size_t(entry)]);
}

QString Zaze2KzLexicon::wordText(int id) const
{
    const char *bytes = reinterpret_cast<const char *>(m_model.lexiconText.data()) + m_model.lexiconOffsets[size_t(id)];
    return QString::fromUtf8(bytes, m_model.lexiconLengths[size_t(id)]);
}

int Zaze2KzLexicon::wordLength(int id) const
{
    // The stored length counts UTF-8 bytes, two for each Cyrillic letter, so the text is decoded
    // to count its code units.
    return int(wordText(id).size());
}

bool Zaze2KzLexicon::hasPair(std::span<const int64_t> sortedPairs, int first, int second)
{
    return findPair(sortedPairs, first, second) >= 0;
}

qsizetype Zaze2KzLexicon::findPair(std::span<const int64_t> sortedPairs, int first, int second)
{
    // With second between 0 and 2^20 - 1 each pair has its own key, and keys sort by first and
    // then second: 3 and 5 give 3 * 1048576 + 5 = 3145733.
    const int64_t key = (int64_t(first) << kPairShift) + second;
    const auto it = std::lower_bound(sortedPairs.begin(), sortedPairs.end(), key);
    // The search yields the first key not below the wanted one, which may be a larger key or the
    // end, so both are ruled out.
    return it != sortedPairs.end() && *it == key ? it - sortedPairs.begin() : -1;
}
