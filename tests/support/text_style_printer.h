/*
 * GoogleTest picks these overloads by the argument's type when an expectation fails. Fields that
 * are not set are left out, so the text shows just what a style specifies, and a run prints its
 * text followed by its style.
 */
#pragma once

#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"

#include <ostream>

// Lets GoogleTest show styles and runs field by field in failure messages.
inline void PrintTo(const TextStyle &style, std::ostream *os)
{
    auto color = [os](const char *name, const std::optional<QColor> &c) {
        // The hexadecimal digits start with alpha: opaque red gives "#ffff0000". Leading zeros are
        // dropped, so fully transparent black gives "#0".
        if (c)
            *os << name << "=#" << QString::number(c->rgba(), 16).toStdString() << ' ';
    };
    // Tests whether a value is present, not whether it is nonzero, so an optional holding 0 is
    // still printed.
    auto number = [os](const char *name, const auto &value) {
        if (value)
            *os << name << '=' << *value << ' ';
    };
    *os << "{";
    if (!style.inherit)
        *os << "standalone ";
    color("color", style.color);
    color("background", style.backgroundColor);
    number("size", style.fontSize);
    number("weight", style.fontWeight);
    if (style.fontStyle)
        *os << (style.isItalic() ? "italic " : "normal ");
    number("letterSpacing", style.letterSpacing);
    number("wordSpacing", style.wordSpacing);
    number("height", style.height);
    if (style.decoration)
        *os << "decoration=" << style.decoration->toInt() << ' ';
    color("decorationColor", style.decorationColor);
    if (style.decorationStyle)
        *os << "decorationStyle=" << int(*style.decorationStyle) << ' ';
    number("thickness", style.decorationThickness);
    if (style.fontFamily)
        *os << "family=" << style.fontFamily->toStdString() << ' ';
    if (style.fontFamilyFallback)
        *os << "fallback=" << style.fontFamilyFallback->join(u',').toStdString() << ' ';
    *os << "}";
}

inline void PrintTo(const StyledRun &run, std::ostream *os)
{
    // A box is marked as such in place of its text.
    if (run.box)
        *os << "[box] ";
    else
        *os << '"' << run.text.toStdString() << "\" ";
    PrintTo(run.style, os);
}
