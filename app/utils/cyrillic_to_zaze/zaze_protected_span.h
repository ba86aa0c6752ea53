#pragma once

#include <QtGlobal>

// Spans that the Cyrillic-to-Zaze converter copies unchanged: a tag from "<" to the next ">" (or to the end),
// and the "__TAGMK<digits>__" markers that readers put in place of inline markup while converting.
namespace ZazeProtectedSpan {

inline bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// End of the marker starting at i, or -1 when none starts there.
inline qsizetype markerEnd(const char16_t *s, qsizetype i, qsizetype n)
{
    if (n - i < 10 || s[i] != u'_' || s[i + 1] != u'_')
        return -1;
    if (s[i + 2] != u'T' || s[i + 3] != u'A' || s[i + 4] != u'G' || s[i + 5] != u'M' || s[i + 6] != u'K')
        return -1;
    qsizetype j = i + 7;
    while (j < n && isAsciiDigit(s[j]))
        ++j;
    if (j == i + 7 || j + 1 >= n || s[j] != u'_' || s[j + 1] != u'_')
        return -1;
    return j + 2;
}

// End of the protected span starting at i, or -1 when none starts there.
inline qsizetype spanEnd(const char16_t *s, qsizetype i, qsizetype n)
{
    if (s[i] == u'<') {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s[j] == u'>')
                return j + 1;
        }
        return n;
    }
    if (s[i] == u'_')
        return markerEnd(s, i, n);
    return -1;
}

inline bool isSpanStart(const char16_t *s, qsizetype i, qsizetype n)
{
    return s[i] == u'<' || (s[i] == u'_' && markerEnd(s, i, n) >= 0);
}

} // namespace ZazeProtectedSpan
