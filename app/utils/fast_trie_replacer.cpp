/*
 * Builds a trie from the rules and rewrites text with it from left to right. The constructor first
 * grows a tree of BuildNode, then flattens it into parallel arrays that keep the same node
 * numbers. replace finds the first unit's node, lets longestMatch follow the rest through child,
 * and gathers the output in a per-thread buffer. Keys and text both pass through fold, so that
 * their units can be compared directly.
 */
#include "app/utils/fast_trie_replacer.h"

#include "app/utils/code_unit_buffer.h"
#include "app/utils/kz2zaze_tables.h"
#include "app/utils/zaze_protected_span.h"

#include <algorithm>

namespace {
bool isCyrillic(char16_t c)
{
    return c >= 0x400 && c <= 0x4FF;
}

CodeUnitBuffer &workBuffer()
{
    // Shared by all replacers on the thread, so the contents last only until the next replace that
    // finds a match.
    thread_local CodeUnitBuffer buffer(4096);
    return buffer;
}
} // namespace

FastTrieReplacer::FastTrieReplacer(const std::vector<Rule> &rules, CaseMode caseMode)
    : m_caseInsensitive(caseMode == CaseMode::Insensitive)
{
    if (m_caseInsensitive)
        m_lower = Kz2ZazeTables::instance().lowerTable();

    std::vector<BuildNode> nodes(1);
    for (int r = 0; r < int(rules.size()); ++r) {
        const QString &key = rules[r].key;
        if (key.isEmpty())
            continue;
        int node = 0;
        for (const QChar ch : key) {
            const char16_t unit = fold(ch.unicode());
            auto &edges = nodes[node].edges;
            auto found = std::find_if(edges.begin(), edges.end(), [unit](const auto &e) { return e.first == unit; });
            if (found != edges.end()) {
                node = found->second;
            } else {
                const int created = int(nodes.size());
                // The edge is added before nodes grows, because growth may move the nodes and
                // leave the edges reference dangling.
                edges.emplace_back(unit, created);
                nodes.emplace_back();
                node = created;
            }
        }
        nodes[node].rule = r; // a later rule with the same key wins
    }

    for (BuildNode &node : nodes) {
        // child stops at the first larger unit, so it relies on this order. A node's edges then
        // lie together, from m_edgeStart for m_edgeCount entries.
        std::sort(node.edges.begin(), node.edges.end());
        m_edgeStart.push_back(int(m_edgeChars.size()));
        m_edgeCount.push_back(quint16(node.edges.size()));
        for (const auto &[unit, target] : node.edges) {
            m_edgeChars.push_back(unit);
            m_edgeTargets.push_back(target);
        }
        m_nodeHasValue.push_back(node.rule >= 0);
        m_nodeValues.push_back(node.rule >= 0 ? rules[node.rule].replacement.toStdU16String() : std::u16string());
        m_nodeWordBoundary.push_back(node.rule >= 0 && rules[node.rule].wholeWord);
    }

    // -1 marks units that start no key. Units from kRootTableSize up are not in the table; replace
    // looks them up with child.
    m_rootTable.fill(-1);
    for (int e = m_edgeStart[0]; e < m_edgeStart[0] + m_edgeCount[0]; ++e) {
        if (m_edgeChars[e] < kRootTableSize)
            m_rootTable[m_edgeChars[e]] = m_edgeTargets[e];
    }
}

char16_t FastTrieReplacer::fold(char16_t c) const
{
    if (!m_caseInsensitive)
        return c;
    return c < Kz2ZazeTables::kSize ? m_lower[c] : static_cast<char16_t>(QChar::toLower(char32_t(c)));
}

int FastTrieReplacer::child(int node, char16_t unit) const
{
    const int end = m_edgeStart[node] + m_edgeCount[node];
    for (int e = m_edgeStart[node]; e < end; ++e) {
        const char16_t edge = m_edgeChars[e];
        if (edge == unit)
            return m_edgeTargets[e];
        if (edge > unit)
            break; // edges are sorted
    }
    return -1;
}

// Walks on after a match in case a longer key fits. With keys аб and абв, the second wholeWord,
// the text абвг gives 2: аб sets best to 2, then абв is refused because г follows.
qsizetype FastTrieReplacer::longestMatch(const char16_t *s, qsizetype p, qsizetype n, int first, int &matchNode) const
{
    qsizetype best = -1;
    int node = first;
    qsizetype q = p + 1;
    for (;;) {
        if (m_nodeHasValue[node]) {
            // Neighbours are read from the source text, not from replacements already written.
            // Only Cyrillic letters block a match; digits, Latin letters and the text's ends do
            // not.
            const bool boundaryOk
                = !m_nodeWordBoundary[node] || ((p == 0 || !isCyrillic(s[p - 1])) && (q >= n || !isCyrillic(s[q])));
            if (boundaryOk) {
                best = q;
                matchNode = node;
            }
        }
        if (q >= n)
            break;
        node = child(node, fold(s[q]));
        if (node < 0)
            break;
        ++q;
    }
    return best;
}

QString FastTrieReplacer::replace(const QString &text) const
{
    const qsizetype n = text.size();
    if (n == 0)
        return text;
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    CodeUnitBuffer *buffer = nullptr; // taken at the first match: no allocation when nothing matches
    char16_t *out = nullptr;
    qsizetype o = 0;
    qsizetype copied = 0;
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = s[p];
        if (c == u'<' || c == u'_') {
            const qsizetype end = ZazeProtectedSpan::spanEnd(s, p, n);
            if (end >= 0) {
                // copied stays behind, so the span goes out unchanged with the next stretch. A
                // lone underscore gives -1 and is matched like other units.
                p = end;
                continue;
            }
        }
        const char16_t unit = fold(c);
        const int first = unit < kRootTableSize ? m_rootTable[unit] : child(0, unit);
        if (first < 0) {
            ++p;
            continue;
        }
        int matchNode = -1;
        const qsizetype end = longestMatch(s, p, n, first, matchNode);
        if (end < 0) {
            ++p;
            continue;
        }
        const std::u16string &replacement = m_nodeValues[matchNode];
        if (!buffer) {
            buffer = &workBuffer();
            out = buffer->ensure(n + n / 4 + 16);
        }
        // Counts the whole unread tail too, so the final copy after the loop always fits without
        // its own check.
        const qsizetype need = o + (p - copied) + qsizetype(replacement.size()) + (n - end);
        if (need > buffer->capacity())
            out = buffer->ensure(need + need / 4, o);
        std::copy(s + copied, s + p, out + o);
        o += p - copied;
        std::copy(replacement.begin(), replacement.end(), out + o);
        o += qsizetype(replacement.size());
        // Scanning resumes after the match in the source, so a replacement is never matched again.
        copied = p = end;
    }
    if (!buffer)
        return text;
    std::copy(s + copied, s + n, out + o);
    o += n - copied;
    return buffer->toString(o);
}
