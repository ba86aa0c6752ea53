#pragma once

#include <QtGlobal>
#include <cstring>

// Block-wise searches over UTF-16 text for the passes of the Cyrillic-to-Zaze converter. Most passes change a few
// rare characters; these let them step over the plain stretches between, eight units at a time.
//
// A test is a generic callable that takes either one unit (char16_t) or a block (Units) and answers with a bool or
// a lane mask; write it with ==, <, | and & only, and cast differences back with decltype(c) so that a single
// unit and a block compute the same thing:
//     [](auto c) { return (c == u'<') | (decltype(c)(c - u'0') < 10); }
namespace Kz2ZazeScan {

using Units = unsigned short __attribute__((vector_size(16)));
using Lanes = short __attribute__((vector_size(16)));

inline Units load(const char16_t *s)
{
    Units v;
    std::memcpy(&v, s, sizeof v);
    return v;
}

inline bool anyLane(Lanes lanes)
{
    long long halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

inline int firstLane(Lanes lanes)
{
    long long halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return halves[0] ? __builtin_ctzll(halves[0]) >> 4 : 4 + (__builtin_ctzll(halves[1]) >> 4);
}

// The first position in [i, n) whose unit passes the test, or n.
template<class Test>
inline qsizetype findFirst(const char16_t *s, qsizetype i, qsizetype n, Test test)
{
    for (; i + 8 <= n; i += 8) {
        const Lanes hit = Lanes(test(load(s + i)));
        if (anyLane(hit))
            return i + firstLane(hit);
    }
    for (; i < n; ++i) {
        if (test(s[i]))
            return i;
    }
    return n;
}

// The same with a cheaper first test that every unit passing the test also passes: blocks that fail it are
// stepped over without the full test.
template<class Quick, class Test>
inline qsizetype findFirst(const char16_t *s, qsizetype i, qsizetype n, Quick quick, Test test)
{
    for (; i + 8 <= n; i += 8) {
        const Units block = load(s + i);
        if (!anyLane(Lanes(quick(block))))
            continue;
        const Lanes hit = Lanes(test(block));
        if (anyLane(hit))
            return i + firstLane(hit);
    }
    for (; i < n; ++i) {
        if (test(s[i]))
            return i;
    }
    return n;
}

// Whether any unit of [0, n) passes the test.
template<class Test>
inline bool any(const char16_t *s, qsizetype n, Test test)
{
    return findFirst(s, 0, n, test) < n;
}

// Calls visit(block) for every block of eight units of [0, n); the last block is padded with the filler unit,
// which must pass none of the visitor's tests.
template<class Visit>
inline void forBlocks(const char16_t *s, qsizetype n, char16_t filler, Visit visit)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        visit(load(s + i));
    if (i < n) {
        char16_t tail[8];
        for (int k = 0; k < 8; ++k)
            tail[k] = i + k < n ? s[i + k] : filler;
        visit(load(tail));
    }
}

} // namespace Kz2ZazeScan
