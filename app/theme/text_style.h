#pragma once

#include <QColor>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <optional>

// How a stretch of text looks. Every property is optional: an absent one is taken from the style around it,
// so a span's style is merged over its parent's (merge) and a derived style is a copy with some fields set.
struct TextStyle {
    enum class FontStyle { Normal, Italic };
    enum class Decoration : unsigned { Underline = 0x1, Overline = 0x2, LineThrough = 0x4 };
    Q_DECLARE_FLAGS(Decorations, Decoration)
    enum class DecorationStyle { Solid, Double, Dotted, Dashed, Wavy };

    // False: the style stands alone and merge() does not fill its gaps from the parent.
    bool inherit = true;
    std::optional<QColor> color {};
    std::optional<QColor> backgroundColor {};
    std::optional<double> fontSize {}; // logical pixels
    std::optional<int> fontWeight {}; // 100 to 900
    std::optional<FontStyle> fontStyle {};
    std::optional<double> letterSpacing {}; // logical pixels added after each letter
    std::optional<double> wordSpacing {};
    std::optional<double> height {}; // line height as a multiple of the font size
    std::optional<Decorations> decoration {}; // an empty set is "none", which differs from absent
    std::optional<QColor> decorationColor {};
    std::optional<DecorationStyle> decorationStyle {};
    std::optional<double> decorationThickness {}; // a multiple of the font's own line thickness
    std::optional<QString> fontFamily {};
    std::optional<QStringList> fontFamilyFallback {};

    // This style with every property that `other` sets replaced by other's value.
    TextStyle merge(const TextStyle &other) const;
    // This style laid over `parent`: what this style leaves absent comes from the parent.
    TextStyle inheritFrom(const TextStyle &parent) const { return inherit ? parent.merge(*this) : *this; }

    bool isItalic() const { return fontStyle == FontStyle::Italic; }
    bool hasDecoration(Decoration decoration) const;

    bool operator==(const TextStyle &) const = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TextStyle::Decorations)
