/*
 * Works out the text style of an HTML element from the style around it. The steps run in a fixed
 * order, element name, then data-term, then inline CSS, so the style attribute has the last word.
 * Each step changes a copy of the style it was given, and nothing is kept between calls. CSS
 * values go through small parsers that answer nullopt for text they can't read, and the inherited
 * value then stays. The colour of strong text is picked by luminance, with a trip through HSL for
 * the middle range.
 */
#include "app/models/segments/html_element_style.h"

#include "app/utils/relative_luminance.h"
#include "app/utils/text/content_text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Decoration = TextStyle::Decoration;

namespace {

// The constants are 0xAARRGGBB. Building a QColor directly from a QRgb would drop the alpha byte,
// so fromRgba is used.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Besides failed parses this turns away infinities and NaN, which would otherwise spread through
// the size arithmetic.
std::optional<double> finiteNumber(const QString &text)
{
    const std::optional<double> value = contentText::parseReal(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// A number with "pt" (converted at 1.33 per point), "px" or no unit.
std::optional<double> lengthValue(const QString &value)
{
    // "12pt" gives 12 * 1.33 = 15.96. The suffix must be in lower case, as the value arrives in
    // its original case.
    if (value.endsWith(u"pt")) {
        const std::optional<double> points = finiteNumber(value.chopped(2));
        if (!points)
            return std::nullopt;
        return *points * 1.33;
    }
    if (value.endsWith(u"px"))
        return finiteNumber(value.chopped(2));
    return finiteNumber(value);
}

// The result is a ratio, so "150%" and "1.5" both give 1.5. Lengths in px or pt give nullopt,
// since a ratio can't be had from them without the font size.
std::optional<double> lineHeightValue(const QString &value)
{
    if (value.endsWith(u'%')) {
        const std::optional<double> percent = finiteNumber(value.chopped(1));
        if (!percent)
            return std::nullopt;
        return *percent / 100;
    }
    if (value.endsWith(u"px") || value.endsWith(u"pt"))
        return std::nullopt;
    return finiteNumber(value);
}

// Accepts the two keywords and the whole hundreds from 100 to 900. "bolder" or "450" give nullopt,
// so the inherited weight stays.
std::optional<int> fontWeightValue(const QString &value)
{
    const QString v = value.toLower();
    if (v == u"bold" || v == u"700")
        return 700;
    if (v == u"normal" || v == u"400")
        return 400;
    for (const char16_t *weight : {u"100", u"200", u"300", u"500", u"600", u"800", u"900"}) {
        if (v == QStringView(weight))
            return v.toInt();
    }
    return std::nullopt;
}

// Looks for keywords anywhere in the value, so the shorthand "underline dotted" still gives an
// underline. Overline counts only when neither of the other two lines is named: "underline
// overline" gives the underline alone.
std::optional<TextStyle::Decorations> decorationValue(const QString &value)
{
    const bool underline = value.contains(u"underline");
    const bool lineThrough = value.contains(u"line-through");
    if (underline && lineThrough)
        return Decoration::Underline | Decoration::LineThrough;
    if (underline)
        return TextStyle::Decorations(Decoration::Underline);
    if (lineThrough)
        return TextStyle::Decorations(Decoration::LineThrough);
    if (value.contains(u"overline"))
        return TextStyle::Decorations(Decoration::Overline);
    // An engaged optional with no flags is not the same as nullopt: it clears an inherited
    // decoration, while nullopt would keep it.
    if (value.contains(u"none"))
        return TextStyle::Decorations();
    return std::nullopt;
}

// The whole value must be one keyword, unlike in decorationValue, which searches inside it.
std::optional<TextStyle::DecorationStyle> decorationStyleValue(const QString &value)
{
    using Style = TextStyle::DecorationStyle;
    const QString v = value.toLower();
    if (v == u"solid")
        return Style::Solid;
    if (v == u"double")
        return Style::Double;
    if (v == u"dotted")
        return Style::Dotted;
    if (v == u"dashed")
        return Style::Dashed;
    if (v == u"wavy")
        return Style::Wavy;
    return std::nullopt;
}

// An unreadable value leaves the field as it was, so a bad declaration can't wipe out an inherited
// or earlier one.
template<typename T>
void setWhenParsed(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = value;
}

// Expects `property` trimmed and in lower case and `value` trimmed but in its original case, as
// withInlineCss passes them. Properties not listed here are ignored.
void applyDeclaration(TextStyle &style, const QString &property, const QString &value)
{
    if (property == u"font-family") {
        // Only the first family of the list is used. Quotes go before the trimming, so spaces just
        // inside them are trimmed too: "'Noto Serif', serif" gives "Noto Serif".
        QString family = value.split(u',').first();
        family.remove(u'\'').remove(u'"');
        family = contentText::trimmed(family);
        if (!family.isEmpty())
            style.fontFamily = family;
    } else if (property == u"font-size") {
        setWhenParsed(style.fontSize, lengthValue(value));
    } else if (property == u"color") {
        setWhenParsed(style.color, HtmlElementStyle::parseColor(value));
    } else if (property == u"font-weight") {
        setWhenParsed(style.fontWeight, fontWeightValue(value));
    } else if (property == u"font-style") {
        if (value == u"italic" || value == u"oblique")
            style.fontStyle = TextStyle::FontStyle::Italic;
        else if (value == u"normal")
            style.fontStyle = TextStyle::FontStyle::Normal;
    } else if (property == u"text-decoration" || property == u"text-decoration-line") {
        setWhenParsed(style.decoration, decorationValue(value));
    } else if (property == u"text-decoration-color") {
        setWhenParsed(style.decorationColor, HtmlElementStyle::parseColor(value));
    } else if (property == u"text-decoration-style") {
        setWhenParsed(style.decorationStyle, decorationStyleValue(value));
    } else if (property == u"background-color") {
        setWhenParsed(style.backgroundColor, HtmlElementStyle::parseColor(value));
    } else if (property == u"letter-spacing") {
        setWhenParsed(style.letterSpacing, lengthValue(value));
    } else if (property == u"word-spacing") {
        setWhenParsed(style.wordSpacing, lengthValue(value));
    } else if (property == u"line-height") {
        setWhenParsed(style.height, lineHeightValue(value));
    }
}

// ASCII only, since QChar's own digit test would also accept digits of other scripts.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The digits are checked first because toUInt is called without a success flag and its 0 on
// failure would read as black. An empty view would pass the check, so callers test the length
// beforehand; eight digits still fit in 32 bits.
std::optional<uint> hexValue(QStringView digits)
{
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    return digits.toUInt(nullptr, 16);
}

// Saturation and lightness run from 0 to 1. Alpha is not held here and has to be handed to fromHsl
// separately.
struct Hsl {
    double hue = 0; // degrees
    double saturation = 0;
    double lightness = 0;
};

// Example: (200, 100, 50) has max 0.784, min 0.196 and delta 0.588, which gives hue 20, saturation
// 0.6 and lightness 0.49.
Hsl toHsl(const QColor &color)
{
    const double r = color.red() / 255.0;
    const double g = color.green() / 255.0;
    const double b = color.blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    Hsl hsl;
    hsl.lightness = (max + min) / 2;
    // Greys have no hue. Returning here also avoids dividing by a zero delta below.
    if (delta == 0)
        return hsl;
    // Comparing doubles exactly works because max is a copy of one of the three. The hue is
    // measured from the strongest channel: red at 0, green at 120, blue at 240 degrees.
    if (max == r)
        hsl.hue = 60 * std::fmod((g - b) / delta, 6);
    else if (max == g)
        hsl.hue = 60 * ((b - r) / delta + 2);
    else
        hsl.hue = 60 * ((r - g) / delta + 4);
    // fmod keeps the sign of its first argument, so reds leaning to blue come out negative: (255,
    // 0, 255) gives -60, stored as 300. fromHsl relies on a hue that isn't negative, as its first
    // test is only "below 60".
    if (hsl.hue < 0)
        hsl.hue += 360;
    hsl.saturation = hsl.lightness == 1.0 ? 0.0 : std::clamp(delta / (1 - std::abs(2 * hsl.lightness - 1)), 0.0, 1.0);
    return hsl;
}

// Each 60 degree sector has one full channel, one partial channel and one at zero. Adding `match`
// to all three then lifts them to the wanted lightness. With saturation and lightness within 0 to
// 1 the channels stay within 0 to 255.
QColor fromHsl(const Hsl &hsl, int alpha)
{
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double secondary = chroma * (1 - std::abs(std::fmod(hsl.hue / 60, 2) - 1));
    const double match = hsl.lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (hsl.hue < 60)
        r = chroma, g = secondary;
    else if (hsl.hue < 120)
        r = secondary, g = chroma;
    else if (hsl.hue < 180)
        g = chroma, b = secondary;
    else if (hsl.hue < 240)
        g = secondary, b = chroma;
    else if (hsl.hue < 300)
        r = secondary, b = chroma;
    else
        r = chroma, b = secondary;
    auto channel = [match](double c) { return int(std::lround((c + match) * 255)); };
    return QColor(channel(r), channel(g), channel(b), alpha);
}

} // namespace

// The order matters: asDefinedTerm keeps a weight or background that the element name has just
// set, and inline CSS can then override both.
TextStyle HtmlElementStyle::derive(
    const TextStyle &current, const QString &name, const std::optional<QString> &dataTerm, const QString &inlineCss)
{
    TextStyle style = forElementName(current, name);
    // An attribute that is present but empty, or "false" in any case, does not mark a term. Other
    // values do, "0" included.
    if (dataTerm && !dataTerm->isEmpty() && dataTerm->toLower() != u"false")
        style = asDefinedTerm(style);
    if (!inlineCss.isEmpty())
        style = withInlineCss(style, inlineCss);
    return style;
}

// Names not listed return the style unchanged.
TextStyle HtmlElementStyle::forElementName(const TextStyle &current, const QString &name)
{
    TextStyle style = current;
    // Without a known size there is nothing to scale, so the field stays unset. Nested elements
    // multiply: "small" within "small" turns 16 into 12.25.
    auto scaleSize = [&style](double factor) {
        if (style.fontSize)
            style.fontSize = *style.fontSize * factor;
    };
    // Unlike scaleSize this assumes 16 when no size is known, so a heading ends up with a definite
    // size. The factor applies to the surrounding size: h2 gives 24 from 16, but 30 from 20.
    auto heading = [&style](double factor, QRgb color) {
        style.fontSize = style.fontSize.value_or(16) * factor;
        style.fontWeight = 700;
        style.color = argb(color);
    };
    if (name == u"strong" || name == u"b") {
        style.fontWeight = 700;
        // Nesting adds up, because the inherited colour and spacing are the starting point: "b"
        // within "strong" adds 0.2 of letter spacing twice.
        style.color = strongColor(current.color.value_or(argb(0xFF1F2937)));
        style.letterSpacing = current.letterSpacing.value_or(0) + 0.2;
    } else if (name == u"em" || name == u"i") {
        style.fontStyle = TextStyle::FontStyle::Italic;
        style.color = argb(0xFF192A21);
    } else if (name == u"u") {
        // Replaces the inherited decoration, so "u" inside "s" shows the underline alone.
        // asDefinedTerm adds to it instead.
        style.decoration = TextStyle::Decorations(Decoration::Underline);
    } else if (name == u"s" || name == u"strike" || name == u"del") {
        style.decoration = TextStyle::Decorations(Decoration::LineThrough);
    } else if (name == u"mark") {
        style.backgroundColor = argb(0xFFFFF9C4);
        style.color = argb(0xFF827717);
    } else if (name == u"small") {
        scaleSize(0.875);
    } else if (name == u"big") {
        scaleSize(1.25);
    } else if (name == u"sup" || name == u"sub") {
        scaleSize(0.75);
    } else if (name == u"code" || name == u"pre") {
        style.fontFamily = u"Courier"_s;
        style.backgroundColor = argb(0xFFF5F5F5);
        style.color = argb(0xFFD32F2F);
    } else if (name == u"h1") {
        heading(2, 0xFF1976D2);
    } else if (name == u"h2") {
        heading(1.5, 0xFF1976D2);
    } else if (name == u"h3") {
        heading(1.17, 0xFF424242);
    } else if (name == u"h4") {
        heading(1, 0xFF424242);
    } else if (name == u"h5") {
        heading(0.83, 0xFF616161);
    } else if (name == u"h6") {
        heading(0.67, 0xFF616161);
    } else if (name == u"a") {
        style.color = argb(0xFF0000EE);
        style.decoration = TextStyle::Decorations(Decoration::Underline);
    } else if (name == u"blockquote" || name == u"q") {
        style.fontStyle = TextStyle::FontStyle::Italic;
        // The alpha is set to 191, not multiplied, so nested quotes don't fade further. Without a
        // colour there is nothing to fade.
        if (style.color)
            style.color->setAlpha(int(std::lround(255 * 0.75)));
    }
    return style;
}

// The underline joins the inherited decoration. Weight and background are only filled in when
// unset, so a term inside "mark" keeps the background of the mark.
TextStyle HtmlElementStyle::asDefinedTerm(const TextStyle &current)
{
    TextStyle style = current;
    style.decoration = current.decoration.value_or(TextStyle::Decorations()) | Decoration::Underline;
    style.decorationStyle = TextStyle::DecorationStyle::Dotted;
    style.backgroundColor = current.backgroundColor.value_or(argb(0xFFFFF8E1));
    style.decorationColor = current.color.value_or(argb(0xFF8D6E63));
    style.fontWeight = current.fontWeight.value_or(600);
    return style;
}

TextStyle HtmlElementStyle::withInlineCss(const TextStyle &current, const QString &css)
{
    TextStyle style = current;
    // A later declaration overrides an earlier one only if its value parses:
    // "color:#f00;color:red" keeps #f00, since colour names are not read.
    for (const QString &declaration : css.split(u';')) {
        const QStringList parts = declaration.split(u':');
        // Skips pieces without a colon, such as the empty one after a closing semicolon.
        if (parts.size() < 2)
            continue;
        applyDeclaration(style, contentText::trimmed(parts[0]).toLower(), contentText::trimmed(parts[1]));
    }
    return style;
}

std::optional<QColor> HtmlElementStyle::parseColor(const QString &value)
{
    if (value.startsWith(u'#')) {
        QString digits = value.mid(1);
        // Doubles each digit, so "#0af" becomes "00aaff" and goes through the same checks as the
        // long form.
        if (digits.size() == 3) {
            const QString short3 = digits;
            digits.clear();
            for (QChar c : short3)
                digits += QString(2, c);
        }
        if (digits.size() != 6 && digits.size() != 8)
            return std::nullopt;
        // Every digit must be hexadecimal, the unread alpha pair included.
        if (!hexValue(digits))
            return std::nullopt;
        return argb(0xFF000000u | *hexValue(QStringView(digits).first(6)));
    }
    if (value.size() >= 5 && value.first(4).toLower() == u"rgb(") {
        // The size check above keeps this length from going negative. "rgb()" yields a single
        // empty part and is refused by the count.
        const QStringList parts = value.mid(4, value.size() - 5).split(u',');
        if (parts.size() != 3)
            return std::nullopt;
        int channels[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const qlonglong channel = contentText::trimmed(parts[i]).toLongLong(&ok, 10);
            if (!ok)
                return std::nullopt;
            // Keeps the low eight bits, so a number out of range wraps around instead of being
            // clamped: 300 gives 44 and -1 gives 255.
            channels[i] = int(channel & 0xFF);
        }
        return QColor(channels[0], channels[1], channels[2]);
    }
    return std::nullopt;
}

// Very light and very dark colours are replaced by fixed opaque ones. The middle range keeps its
// hue and alpha and becomes more saturated and darker.
QColor HtmlElementStyle::strongColor(const QColor &color)
{
    const double luminance = relativeLuminance(color);
    if (luminance > 0.85)
        return argb(0xFF90CAF9);
    if (luminance < 0.2)
        return argb(0xFF1D4E89);
    Hsl hsl = toHsl(color);
    hsl.saturation = std::clamp(hsl.saturation + 0.15, 0.0, 1.0);
    // For (200, 100, 50), when it falls in the middle range, saturation goes from 0.6 to 0.75 and
    // lightness from 0.49 to 0.37, giving (165, 71, 24). The clamps keep both within the range
    // fromHsl needs.
    hsl.lightness = std::clamp(hsl.lightness - (hsl.lightness > 0.5 ? 0.08 : 0.12), 0.0, 1.0);
    return fromHsl(hsl, color.alpha());
}
