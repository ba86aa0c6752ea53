#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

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

private:
    struct BuildNode {
        std::vector<std::pair<char16_t, int>> edges;
        int rule = -1;
    };

    char16_t fold(char16_t c) const;
    int child(int node, char16_t unit) const;
    // End of the longest match starting at p and its node, or -1.
    qsizetype longestMatch(const char16_t *s, qsizetype p, qsizetype n, int first, int &matchNode) const;

    static constexpr int kRootTableSize = 2048;
    std::array<int, kRootTableSize> m_rootTable;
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
