#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

class ZazeTextFlow;

// Rewrites every occurrence of a set of keys in one pass, the longest key winning at each position. A frozen
// trie over UTF-16 code units: flat arrays, read-only after construction, so one replacer serves every thread.
// Protected spans (tags and "__TAGMK" markers) are skipped.
class FastTrieReplacer {
public:
    struct Rule {
        QString key;
        QString replacement;
        bool wholeWord = false; // no Cyrillic letter may touch the match on either side
    };
    enum class CaseMode { Sensitive, Insensitive };

    FastTrieReplacer(const std::vector<Rule> &rules, CaseMode caseMode);

    // The text with the rules applied, or the very same text when nothing matched.
    QString replace(const QString &text) const;
    // The same over a conversion's text; false when nothing matched.
    bool apply(ZazeTextFlow &flow) const;

private:
    struct BuildNode {
        std::vector<std::pair<char16_t, int>> edges;
        int rule = -1;
    };

    template<bool Fold>
    bool applyImpl(ZazeTextFlow &flow) const;
    template<bool Fold>
    char16_t fold(char16_t c) const;
    int child(int node, char16_t unit) const;
    template<bool Fold>
    qsizetype longestMatch(const char16_t *s, qsizetype p, qsizetype n, int first, int &matchNode) const;
    static unsigned pairIndex(char16_t first, char16_t second) { return ((first & 0xFFu) << 8) | (second & 0xFFu); }
    static unsigned tripleIndex(char16_t first, char16_t second, char16_t third)
    {
        return ((first & 0x3Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
    }
    template<size_t N>
    static bool test(const std::array<quint64, N> &bits, unsigned index)
    {
        return (bits[index >> 6] >> (index & 63)) & 1;
    }
    template<size_t N>
    static void set(std::array<quint64, N> &bits, unsigned index)
    {
        bits[index >> 6] |= quint64(1) << (index & 63);
    }
    // Whether a key may start at a position whose units are first, second and (when there is one) third.
    bool mayMatchAt(char16_t first, char16_t second, const char16_t *third) const
    {
        const unsigned pair = pairIndex(first, second);
        return test(m_pairFilter, pair)
            && (test(m_shortKeyFilter, pair) || (third && test(m_tripleFilter, tripleIndex(first, second, *third))));
    }

    static constexpr int kRootTableSize = 2048;
    std::array<int, kRootTableSize> m_rootTable;
    // The first units of every key, hashed and in every case, so that most positions are ruled out by a bit test:
    // the first two units of every key, the two of the two-unit keys, and the first three of the longer ones.
    std::array<quint64, (1 << 16) / 64> m_pairFilter {};
    std::array<quint64, (1 << 16) / 64> m_shortKeyFilter {};
    std::array<quint64, (1 << 18) / 64> m_tripleFilter {};
    // The union of the above by the three-unit index, a byte each so that the scanning loop makes one load a
    // position: every key start, and the two-unit keys with any third unit.
    std::vector<quint8> m_startBytes;
    bool m_hasOneUnitKey = false;
    std::vector<int> m_edgeStart;
    std::vector<quint16> m_edgeCount;
    std::vector<char16_t> m_edgeChars;
    std::vector<int> m_edgeTargets;
    std::vector<std::u16string> m_nodeValues;
    std::vector<quint8> m_nodeHasValue;
    std::vector<quint8> m_nodeWordBoundary;
    bool m_caseInsensitive;
    const char16_t *m_lower = nullptr;
};
