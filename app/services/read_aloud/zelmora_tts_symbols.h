/*
 * Ties three things together at compile time: numeric ids, the text of each symbol, and two
 * constexpr lookups over those ids. An id indexes kSymbols directly, so the enum and the array
 * have to change together and in the same order. isVowel classifies an id that has already been
 * chosen, while breakMark goes the other way, from a character of the text to an id. Nothing here
 * holds state.
 */
#pragma once

#include <QStringView>
#include <QtGlobal>
#include <array>

// The synthesis model's input vocabulary: the position of a symbol is its id, and the model was trained on
// exactly this order. The letter-to-sound rules write ids directly; the names keep them readable.
namespace ZelmoraTtsSymbols {

// Unscoped over quint8, so an id converts to a plain number without a cast and takes one byte.
// Only Pad has a written value; the rest count up from it, so a name inserted in the middle shifts
// every later id.
enum Id : quint8 {
    Pad = 0,
    Bos,
    Eos,
    Sp,
    Unk,
    Comma,
    Period,
    Question,
    Exclamation,
    Semicolon,
    Colon,
    DoubleQuote,
    Apostrophe,
    OpenParen,
    CloseParen,
    EmDash,
    Ellipsis,
    P,
    B,
    T,
    D,
    K,
    G,
    F,
    V,
    Theta,
    Eth,
    S,
    Z,
    Sh,
    Zh,
    H,
    M,
    N,
    Ng,
    L,
    TurnedR,
    J,
    W,
    Ch,
    Dzh,
    Flap,
    Glottal,
    Schwa,
    NearOpenA,
    RhoticSchwa,
    BarredI,
    SmallI,
    I,
    Ii,
    E,
    Ae,
    Wedge,
    AaLong,
    O,
    OoLong,
    Upsilon,
    Uu,
    ErLong,
    Ei,
    Ai,
    Oi,
    Ou,
    Au,
    Ia,
    OLong,
    Aar,
    Oor,
    OLongR,
    Ir,
    Er,
    Ur,
    Aier,
    Aia,
    SchwaL,
    SyllabicN,
    Q,
    Gh,
    X,
    R,
    Ts,
    Ccurl,
    Y,
    Oe,
    BackI,
    A,
    SymbolCount
};

// Spot checks along the list: an insertion, removal or move that shifts one of these names stops
// the build. Two neighbours swapped between the checked names would still pass.
static_assert(Ellipsis == 16 && P == 17 && G == 22 && J == 37 && SmallI == 47 && SchwaL == 74 && Q == 76 && A == 85
    && SymbolCount == 86);

// A missing entry at the end would still compile and leave a null view, whereas one too many is an
// error. Some symbols are several code units long but remain one id, such as Ch (39) or Aia (73).
inline constexpr std::array<QStringView, SymbolCount> kSymbols = {u"<pad>", u"<bos>", u"<eos>", u"<sp>", u"<unk>", u",",
    u".", u"?", u"!", u";", u":", u"\"", u"'", u"(", u")", u"\u2014", u"\u2026", u"p", u"b", u"t", u"d", u"k",
    u"\u0261", u"f", u"v", u"\u03B8", u"\u00F0", u"s", u"z", u"\u0283", u"\u0292", u"h", u"m", u"n", u"\u014B", u"l",
    u"\u0279", u"j", u"w", u"t\u0283", u"d\u0292", u"\u027E", u"\u0294", u"\u0259", u"\u0250", u"\u025A", u"\u1D7B",
    u"\u026A", u"i", u"i\u02D0", u"\u025B", u"\u00E6", u"\u028C", u"\u0251\u02D0", u"\u0254", u"\u0254\u02D0",
    u"\u028A", u"u\u02D0", u"\u025C\u02D0", u"e\u026A", u"a\u026A", u"\u0254\u026A", u"o\u028A", u"a\u028A", u"i\u0259",
    u"o\u02D0", u"\u0251\u02D0\u0279", u"\u0254\u02D0\u0279", u"o\u02D0\u0279", u"\u026A\u0279", u"\u025B\u0279",
    u"\u028A\u0279", u"a\u026A\u025A", u"a\u026A\u0259", u"\u0259l", u"n\u0329", u"q", u"\u0281", u"x", u"r", u"ts",
    u"\u0255", u"y", u"\u00F8", u"\u026F", u"\u0251"};

// The vowel symbols: where a word's stress may fall.
constexpr bool isVowel(quint8 id)
{
    // An id that is not listed, including one at or beyond SymbolCount, counts as no vowel.
    switch (id) {
    case A:
    case Ae:
    case O:
    case Oe:
    case Upsilon:
    case Y:
    case BackI:
    case SmallI:
    case Ii:
    case E:
    case Uu:
    case AaLong:
    case OoLong:
    case ErLong:
    case BarredI:
    case Schwa:
    case NearOpenA:
    case RhoticSchwa:
    case I:
    case Wedge:
    case Ei:
    case Ai:
    case Oi:
    case Ou:
    case Au:
    case Ia:
    case OLong:
        return true;
    default:
        return false;
    }
}

// The twelve break marks (ids 5 to 16) by character; Unk for any other character.
constexpr quint8 breakMark(char16_t c)
{
    // The match is on the exact character: an em dash gives EmDash (15), but a hyphen or an en
    // dash gives Unk (4).
    switch (c) {
    case u',':
        return Comma;
    case u'.':
        return Period;
    case u'?':
        return Question;
    case u'!':
        return Exclamation;
    case u';':
        return Semicolon;
    case u':':
        return Colon;
    case u'"':
        return DoubleQuote;
    case u'\'':
        return Apostrophe;
    case u'(':
        return OpenParen;
    case u')':
        return CloseParen;
    case u'\u2014':
        return EmDash;
    case u'\u2026':
        return Ellipsis;
    default:
        return Unk;
    }
}

} // namespace ZelmoraTtsSymbols
