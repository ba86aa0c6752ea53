#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

// Lookups in the model's lexicon tables: exact Cyrillic words, Zaze skeleton keys and packed id pairs. Texts are
// encoded into one reused UTF-8 buffer, so a lookup allocates nothing; that buffer makes an instance serve one
// thread at a time.
class Zaze2KzLexicon {
public:
    static constexpr int kPairShift = 20; // pairs are packed as first x 2^20 + second
    static constexpr size_t kInitialScratchBytes = 512;

    struct KeyHalves {
        uint32_t high = 0;
        uint32_t low = 0;
        bool operator==(const KeyHalves &) const = default;
    };

    explicit Zaze2KzLexicon(const Zaze2KzModel &model);

    const Zaze2KzModel &model() const { return m_model; }

    // Writes the text's UTF-8 to the start of the scratch buffer and returns its length. An unpaired surrogate is
    // written as the three bytes of its own value, as the index keys were made.
    int encodeUtf8Scratch(QStringView text);
    std::span<const uint8_t> scratch() const { return m_utf8Scratch; }

    // The word's lexicon id, or -1.
    int lookupLexiconWord(QStringView word);
    // The 64-bit FNV-1a hash of the text's UTF-8 (encoded as above), in halves.
    KeyHalves fnv1a64Utf8(QStringView text);
    // The key a skeleton has in the index (FNV-1a 64 of its UTF-8, encoded as above); for building indexes.
    static uint64_t skeletonKey(QStringView skeleton);
    // The skeleton index entry of a skeleton, or -1.
    int findSkeleton(QStringView skeleton);
    // The lexicon ids listed under a skeleton index entry.
    std::span<const int32_t> skeletonPostings(int entry) const;

    QString wordText(int id) const;
    int wordLength(int id) const; // in UTF-16 code units
    int casingClass(int id) const { return m_model.lexiconCasingClass[size_t(id)]; }
    int frequencyClass(int id) const { return m_model.lexiconFrequencyClass[size_t(id)]; }

    // Whether first x 2^20 + second is in the sorted list.
    static bool hasPair(std::span<const int64_t> sortedPairs, int first, int second);
    // The position of first x 2^20 + second in the sorted list, or -1.
    static qsizetype findPair(std::span<const int64_t> sortedPairs, int first, int second);

private:
    // Encodes into the start of the buffer, growing it to at least 4 bytes per code unit (doubling).
    static int encodeUtf8(QStringView text, std::vector<uint8_t> &buffer);

    const Zaze2KzModel &m_model;
    std::vector<uint8_t> m_utf8Scratch;
};
