/*
 * Turns a handful of words into bundle contents. The random network comes first, then the words
 * are sorted and numbered, and the skeleton postings, bigrams and casing pairs are written in
 * terms of those numbers, so sorting must precede everything that stores an id. An engine is made
 * by serialising the contents and loading the bytes again, which takes each test through the
 * bundle writer and the raw-byte loader.
 */
#pragma once

// Small Zaze-to-Cyrillic engines for tests: random network weights with a lexicon, skeleton index, bigrams and
// casing pairs built from a handful of words, each word indexed under the skeleton of its Zaze spelling.

#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TestWord {
    QString text;
    uint8_t casingClass = 0;
    uint8_t frequencyClass = 100;
    // The Zaze spelling whose skeleton lists the word; the letter rules' spelling when empty.
    QString zaze = {};
};

// Both words must also be in TestLexicon::words, otherwise ids.at() throws std::out_of_range. The
// strength reaches the bundle for bigrams only; casing pairs drop it.
struct TestWordPair {
    QString first;
    QString second;
    uint8_t strength = 0;
};

struct TestLexicon {
    std::vector<TestWord> words = {};
    std::vector<TestWordPair> bigrams = {};
    std::vector<TestWordPair> capitaliseAfter = {};
    std::vector<TestWordPair> capitaliseBefore = {};
};

inline QString zazeSkeletonOf(const TestWord &word)
{
    const QString zaze = word.zaze.isEmpty() ? Zaze2KzLetterRules::kzSegmentToZaze(word.text, true) : word.zaze;
    return Zaze2KzLetterRules::normalizeZazeSkeleton(zaze);
}

inline Zaze2KzBundleContents testZaze2KzBundle(const TestLexicon &lexicon, uint32_t seed = 5)
{
    Zaze2KzBundleShape shape;
    shape.inputSymbolCount = 64;
    Zaze2KzBundleContents c = randomZaze2KzBundle(shape, seed);
    std::vector<TestWord> words = lexicon.words;
    // Exact lookup is a binary search over UTF-8 bytes, so ids must follow that order: қазақ (D2
    // 9B ...) comes before өл (D3 A9 ...), however the test listed them.
    std::sort(words.begin(), words.end(), [](const TestWord &a, const TestWord &b) {
        return a.text.toUtf8() < b.text.toUtf8(); // QByteArray compares bytes unsigned
    });
    std::map<QString, int32_t> ids;
    // Words with the same skeleton, such as ол and өл, share one posting list with ascending ids;
    // the map also yields its keys ascending and distinct.
    std::map<uint64_t, std::vector<int32_t>> skeletons;
    for (const TestWord &w : words) {
        const auto id = int32_t(c.words.size());
        ids[w.text] = id;
        c.words.push_back({w.text.toStdString(), w.casingClass, w.frequencyClass});
        skeletons[Zaze2KzLexicon::skeletonKey(zazeSkeletonOf(w))].push_back(id);
    }
    for (const auto &[key, postings] : skeletons)
        c.skeletons.push_back({key, postings});
    const auto pairKey = [&](const TestWordPair &p) {
        return packZaze2KzPairKey(uint32_t(ids.at(p.first)), uint32_t(ids.at(p.second)));
    };
    for (const TestWordPair &p : lexicon.bigrams)
        c.bigrams.emplace_back(pairKey(p), p.strength);
    // Pairs come in the test's order while the engine relies on ascending keys; the packed key is
    // compared before the strength.
    std::sort(c.bigrams.begin(), c.bigrams.end());
    for (const TestWordPair &p : lexicon.capitaliseAfter)
        c.capitaliseAfterPairs.push_back(pairKey(p));
    for (const TestWordPair &p : lexicon.capitaliseBefore)
        c.capitaliseBeforePairs.push_back(pairKey(p));
    std::sort(c.capitaliseAfterPairs.begin(), c.capitaliseAfterPairs.end());
    std::sort(c.capitaliseBeforePairs.begin(), c.capitaliseBeforePairs.end());
    return c;
}

inline std::unique_ptr<Zaze2KzCtcEngine> testZaze2KzEngine(const TestLexicon &lexicon, uint32_t seed = 5)
{
    return Zaze2KzCtcEngine::fromRawBytes(writeZaze2KzBundle(testZaze2KzBundle(lexicon, seed)));
}
