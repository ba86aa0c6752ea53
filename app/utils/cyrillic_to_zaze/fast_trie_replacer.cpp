/*
 * Compiles rules into a trie and rewrites a text in one left-to-right scan. The constructor folds
 * the keys into build nodes, fills filters from their first units and flattens the nodes into
 * parallel arrays. replace wraps a string in a flow and calls apply, which chooses the folding or
 * the plain scan. The scan passes over protected spans, rules out positions by filter and lets
 * longestMatch decide the rest. A filter may let a position through needlessly, but must not
 * reject a real key start.
 */
#include "app/utils/cyrillic_to_zaze/fast_trie_replacer.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_scan.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"
#include "app/utils/cyrillic_to_zaze/zaze_protected_span.h"
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"

#include <algorithm>

FastTrieReplacer::FastTrieReplacer(const std::vector<Rule> &rules, CaseMode caseMode)
    : m_startBytes(1 << 18)
    , m_caseInsensitive(caseMode == CaseMode::Insensitive)
{
    if (m_caseInsensitive)
        m_lower = Kz2ZazeTables::instance().lowerTable();
    // Keys and text go through the same fold, or they would not meet in the trie. It reads
    // m_lower, which therefore has to be set first.
    auto foldUnit = [this](char16_t c) { return m_caseInsensitive ? fold<true>(c) : c; };

    // The filters are read with the text's own units; the few units above the lowercase table whose lowercase
    // lies in it (such as the Kelvin sign) must find the keys too.
    std::vector<char16_t> foldsIntoTable;
    for (char32_t u = Kz2ZazeTables::kSize; m_caseInsensitive && u < 0x10000; ++u) {
        if (QChar::toLower(u) < char32_t(Kz2ZazeTables::kSize))
            foldsIntoTable.push_back(char16_t(u));
    }

    std::vector<BuildNode> nodes(1);
    for (int r = 0; r < int(rules.size()); ++r) {
        const QString &key = rules[r].key;
        if (key.isEmpty())
            continue;
        int node = 0;
        for (const QChar ch : key) {
            const char16_t unit = foldUnit(ch.unicode());
            auto &edges = nodes[node].edges;
            auto found = std::find_if(edges.begin(), edges.end(), [unit](const auto &e) { return e.first == unit; });
            if (found != edges.end()) {
                node = found->second;
            } else {
                const int created = int(nodes.size());
                // The edge is added before the node: growing nodes may move its elements and leave
                // the edges reference dangling.
                edges.emplace_back(unit, created);
                nodes.emplace_back();
                node = created;
            }
        }
        nodes[node].rule = r; // a later rule with the same key wins
        // No filter entries are needed for such a key, since the flag sends the whole scan down
        // the unfiltered loop.
        if (key.size() == 1) {
            m_hasOneUnitKey = true;
            continue;
        }
        // Every case of the key's first units.
        std::vector<char16_t> variants[3];
        for (int k = 0; k < 3 && k < key.size(); ++k) {
            const char16_t unit = foldUnit(key[k].unicode());
            variants[k].push_back(unit);
            // Runs the lowercase table backwards: every unit that folds to this one is a variant,
            // so a key starting with "а" is also found at "А".
            for (char16_t a = 0; m_caseInsensitive && a < Kz2ZazeTables::kSize; ++a) {
                if (a != unit && foldUnit(a) == unit)
                    variants[k].push_back(a);
            }
            for (const char16_t a : foldsIntoTable) {
                if (foldUnit(a) == unit)
                    variants[k].push_back(a);
            }
        }
        for (const char16_t a : variants[0]) {
            for (const char16_t b : variants[1]) {
                set(m_pairFilter, pairIndex(a, b));
                if (key.size() == 2)
                    set(m_shortKeyFilter, pairIndex(a, b));
                for (const char16_t c : variants[2]) {
                    set(m_tripleFilter, tripleIndex(a, b, c));
                    m_startBytes[tripleIndex(a, b, c)] = 1;
                }
                // A two-unit key has no third variants, so the loop above did nothing for it. The
                // index keeps six bits of a unit, so 64 values stand for any third unit.
                if (key.size() == 2) {
                    for (char16_t c = 0; c < 64; ++c)
                        m_startBytes[tripleIndex(a, b, c)] = 1;
                }
            }
        }
    }

    // Nodes are flattened in index order, so the targets stored in the edges stay valid as indexes
    // into the new arrays. Sorting lets child stop early.
    for (BuildNode &node : nodes) {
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

    // One load replaces the edge walk at the root for units below 2048, Latin and Cyrillic among
    // them; -1 means that no key starts there.
    m_rootTable.fill(-1);
    for (int e = m_edgeStart[0]; e < m_edgeStart[0] + m_edgeCount[0]; ++e) {
        if (m_edgeChars[e] < kRootTableSize)
            m_rootTable[m_edgeChars[e]] = m_edgeTargets[e];
    }
}

template<bool Fold>
char16_t FastTrieReplacer::fold(char16_t c) const
{
    if constexpr (!Fold)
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

template<bool Fold>
qsizetype FastTrieReplacer::longestMatch(const char16_t *s, qsizetype p, qsizetype n, int first, int &matchNode) const
{
    // The caller has already matched the unit at p. With keys "аб" and "абвг", the text "абвд"
    // records p + 2 at "аб", goes on to "абв", finds no edge for "д" and returns p + 2. A
    // whole-word key that fails its boundary test leaves a shorter match standing.
    qsizetype best = -1;
    int node = first;
    qsizetype q = p + 1;
    for (;;) {
        if (m_nodeHasValue[node]) {
            const bool boundaryOk = !m_nodeWordBoundary[node]
                || ((p == 0 || !Kz2ZazeTables::isCyrillic(s[p - 1])) && (q >= n || !Kz2ZazeTables::isCyrillic(s[q])));
            if (boundaryOk) {
                best = q;
                matchNode = node;
            }
        }
        if (q >= n)
            break;
        node = child(node, fold<Fold>(s[q]));
        if (node < 0)
            break;
        ++q;
    }
    return best;
}

QString FastTrieReplacer::replace(const QString &text) const
{
    ZazeTextFlow flow(text);
    apply(flow);
    return flow.toString();
}

bool FastTrieReplacer::apply(ZazeTextFlow &flow) const
{
    return m_caseInsensitive ? applyImpl<true>(flow) : applyImpl<false>(flow);
}

template<bool Fold>
bool FastTrieReplacer::applyImpl(ZazeTextFlow &flow) const
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr; // written from the first match on: nothing is copied when nothing matches
    qsizetype o = 0;
    qsizetype copied = 0;
    // The longest key at p, replaced; false when none matches there.
    auto tryAt = [&](qsizetype &p) {
        const char16_t unit = fold<Fold>(s[p]);
        const int first = unit < kRootTableSize ? m_rootTable[unit] : child(0, unit);
        int matchNode = -1;
        const qsizetype end = first < 0 ? -1 : longestMatch<Fold>(s, p, n, first, matchNode);
        if (end < 0)
            return false;
        const std::u16string &replacement = m_nodeValues[matchNode];
        // The size if the rest were copied unchanged: output so far, gap, replacement and tail.
        // Replacing 2 units by 3 at position 10 of 100 needs 0 + 10 + 3 + 88 = 101, and the first
        // buffer gets 141. As the tail is counted each time, the final copy after the loop needs
        // no check of its own.
        const qsizetype need = o + (p - copied) + qsizetype(replacement.size()) + (n - end);
        if (!out)
            out = flow.beginWrite(std::max(need, n + n / 4 + 16));
        else if (need > flow.writeCapacity())
            out = flow.growWrite(need + need / 4, o);
        std::copy(s + copied, s + p, out + o);
        o += p - copied;
        std::copy(replacement.begin(), replacement.end(), out + o);
        o += qsizetype(replacement.size());
        // Scanning resumes behind the key in the source, so a replacement is not itself searched
        // for keys.
        copied = p = end;
        return true;
    };
    auto isSpanStart = [](auto c) { return (c == u'<') | (c == u'_'); };
    qsizetype p = 0;
    // The filters need at least two units, so they cannot rule out a one-unit key; here each
    // position outside a span is tried.
    if (m_hasOneUnitKey) {
        while (p < n) {
            const qsizetype end = ZazeProtectedSpan::spanEnd(s, p, n);
            if (end >= 0)
                p = end;
            else if (!tryAt(p))
                ++p;
        }
    } else {
        // Positions with three units ahead go through the start filter, whose index rolls along the text; the
        // stretches end at the possible span starts, found a block at a time.
        qsizetype spanAt = Kz2ZazeScan::findFirst(s, 0, n, isSpanStart);
        while (p + 2 < n) {
            if (spanAt < p) // a match ran over it
                spanAt = Kz2ZazeScan::findFirst(s, p, n, isSpanStart);
            if (p == spanAt) {
                const qsizetype end = ZazeProtectedSpan::spanEnd(s, p, n);
                // Without a span, end is negative and the search resumes at p + 1; the "<" or "_"
                // is then ordinary text and may start a key.
                spanAt = Kz2ZazeScan::findFirst(s, std::max(end, p + 1), n, isSpanStart);
                if (end >= 0) {
                    p = end;
                    continue;
                }
                if (!m_startBytes[tripleIndex(s[p], s[p + 1], s[p + 2])] || !tryAt(p))
                    ++p;
                continue;
            }
            const qsizetype limit = std::min(spanAt, n - 2);
            // Primed with two units; each roll shifts in a third and masks off the oldest, which
            // gives the same value as tripleIndex at that position.
            unsigned index = ((s[p] & 0x3Fu) << 6) | (s[p + 1] & 0x3Fu);
            auto roll = [s](unsigned previous, qsizetype q) { return ((previous << 6) | (s[q] & 0x3Fu)) & 0x3FFFFu; };
            const quint8 *const starts = m_startBytes.data();
            auto bit = [starts](unsigned i) { return unsigned(starts[i]); };
            while (p < limit) {
                // Four positions to a branch while none of them passes the filter.
                for (; p + 4 <= limit; p += 4) {
                    const unsigned i0 = roll(index, p + 2);
                    const unsigned i1 = roll(i0, p + 3);
                    const unsigned i2 = roll(i1, p + 4);
                    const unsigned i3 = roll(i2, p + 5);
                    // index is left as it was before this block, so the single step below tests
                    // again from p.
                    if (bit(i0) | bit(i1) | bit(i2) | bit(i3))
                        break;
                    index = i3;
                }
                if (p >= limit)
                    break;
                index = roll(index, p + 2);
                if (bit(index) && tryAt(p))
                    break; // p is past the match: start the index afresh
                ++p;
            }
        }
        // The last two units can only start a key of two.
        if (p + 2 == n && ZazeProtectedSpan::spanEnd(s, p, n) < 0 && mayMatchAt(s[p], s[p + 1], nullptr))
            tryAt(p);
    }
    // No buffer was ever requested, so the flow still holds its text as it came.
    if (!out)
        return false;
    std::copy(s + copied, s + n, out + o);
    o += n - copied;
    flow.commitWrite(o);
    return true;
}
