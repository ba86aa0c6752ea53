/*
 * Reads a block's layout from either CSS declarations or a JSON object. Both forms send the line
 * height through parseLineHeight, so "150%" and 1.5 give the same multiplier. Whatever the input
 * does not supply stays empty.
 */
#include "app/models/segments/segment_style.h"

#include "app/models/segments/segment_value_reader.h"

using namespace contentText;

namespace {

// A percentage is divided by 100, so "150%" gives 1.5; a number is taken as it is. Other kinds and
// unreadable texts give an empty result.
std::optional<double> parseLineHeight(const ordered_json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const QString text = trimmed(string(value));
    if (text.endsWith(u'%')) {
        const std::optional<double> percent = parseReal(trimmed(QString(text).remove(u'%')));
        if (!percent)
            return std::nullopt;
        return *percent / 100;
    }
    return parseReal(text);
}

// CSS declarations: a later declaration of the same name wins; direction and class are not read from CSS.
SegmentStyle fromCssString(const QString &css)
{
    SegmentStyle style;
    for (const QString &declaration : css.split(u';')) {
        const QStringList parts = declaration.split(u':');
        // Skips pieces without a colon, such as the empty one after a final ";".
        if (parts.size() < 2)
            continue;
        const QString name = trimmed(parts.first()).toLower();
        // Joined again with ":" so that a value containing colons stays whole.
        const QString value = trimmed(parts.mid(1).join(u':'));
        if (name == u"text-align")
            style.alignment = value;
        else if (name == u"line-height")
            style.lineHeight = parseLineHeight(ordered_json(value.toStdString()));
        else if (name == u"text-indent")
            style.textIndent = value;
    }
    return style;
}

} // namespace

SegmentStyle SegmentStyle::fromJson(const ordered_json &value)
{
    if (value.is_string())
        return fromCssString(string(value));
    if (!value.is_object())
        return {};
    SegmentStyle style;
    style.alignment = segmentValue::text(value, "alignment");
    style.direction = segmentValue::text(value, "direction");
    style.cssClass = segmentValue::text(value, "class");
    // Unlike the text members, a line height of the wrong kind is dropped without an exception.
    style.lineHeight = parseLineHeight(member(value, "line-height"));
    style.textIndent = segmentValue::text(value, "text-indent");
    return style;
}

SegmentStyle SegmentStyle::copyWith(const QString &cssClass) const
{
    SegmentStyle copy = *this;
    copy.cssClass = cssClass;
    return copy;
}

Qt::LayoutDirection SegmentStyle::textDirection() const
{
    // The match is exact: an empty direction or "RTL" in capitals gives left to right.
    return direction == u"rtl" ? Qt::RightToLeft : Qt::LeftToRight;
}
