/*
 * Layers one text style over another, property by property, and answers whether a given decoration
 * line is set.
 */
#include "app/theme/text_style.h"

namespace {

template<typename T>
void take(std::optional<T> &into, const std::optional<T> &from)
{
    if (from)
        into = from;
}

} // namespace

TextStyle TextStyle::merge(const TextStyle &other) const
{
    // A stand-alone style replaces this one whole, including the properties it leaves absent.
    if (!other.inherit)
        return other;
    // Starting from a copy keeps this style's own inherit flag; size 14 merged with 20 gives 20,
    // with absent stays 14.
    TextStyle out = *this;
    take(out.color, other.color);
    take(out.backgroundColor, other.backgroundColor);
    take(out.fontSize, other.fontSize);
    take(out.fontWeight, other.fontWeight);
    take(out.fontStyle, other.fontStyle);
    take(out.letterSpacing, other.letterSpacing);
    take(out.wordSpacing, other.wordSpacing);
    take(out.height, other.height);
    take(out.decoration, other.decoration);
    take(out.decorationColor, other.decorationColor);
    take(out.decorationStyle, other.decorationStyle);
    take(out.decorationThickness, other.decorationThickness);
    take(out.fontFamily, other.fontFamily);
    take(out.fontFamilyFallback, other.fontFamilyFallback);
    return out;
}

bool TextStyle::hasDecoration(Decoration wanted) const
{
    // False both for an absent decoration and for an empty set.
    return decoration && decoration->testFlag(wanted);
}
