#pragma once

#include "app/models/segments/callout_layout.h"
#include "app/models/segments/tag_callout_style.h"
#include "app/theme/text_style.h"
#include "app/widgets/segments/segment_ink.h"
#include "app/widgets/segments/segment_render_options.h"

#include <QColor>
#include <QString>
#include <Qt>

class QWidget;

// Builds the callout a tagged text segment is drawn in around the paragraph the renderer made for it: a tinted
// card with an icon chip, a quote card, a subheading banner, a lead, a conclusion, code, poem, dialogue, story
// or task box, or a table read from the segment's text. Under flat drawing only the content with spacing
// remains (or the flat table). The callout is laid out in the segment's resolved direction.
//
// Every build takes ownership of the content widget it is given and returns a new unparented widget.
class TagCalloutBuilder {
public:
    TagCalloutBuilder(SegmentRenderOptions options, Qt::LayoutDirection direction);

    // `segmentText` is the segment's stored text, which a table callout reads in place of the content.
    QWidget *buildTagCallout(
        const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle, const QString &segmentText) const;
    // The icon chip and the text of a flowing callout: a single rich paragraph gets the chip and a 12 wide gap
    // as boxes at the top of its first line, so that later lines run beneath the chip; other content sits in a
    // row beside the chip.
    QWidget *buildFlowingCalloutContent(const QColor &accent, QWidget *content, char16_t icon, bool showIcon,
        Qt::LayoutDirection direction, const TextStyle &textStyle) const;
    QWidget *buildCalloutIconChip(const QColor &accent, char16_t icon) const;

    // The text style a layout hands its content.
    TextStyle layoutTextStyle(CalloutLayout layout, const TagCalloutStyle &style, const TextStyle &baseStyle) const;
    const SegmentInk &ink() const { return m_ink; }

private:
    QWidget *buildBlock(
        CalloutLayout layout, const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle) const;
    QWidget *buildFlowingCallout(const TagCalloutStyle &style, QWidget *content, const TextStyle &baseStyle) const;
    QWidget *buildQuoteCard(QWidget *content) const;
    QWidget *buildSubheadingBanner(QWidget *content, const TextStyle &baseStyle) const;
    // The tinted box of the conclusion, poem, dialogue, story and task layouts.
    QWidget *buildTintedBox(const TagCalloutStyle &style, QWidget *content) const;

    SegmentRenderOptions m_options;
    Qt::LayoutDirection m_direction;
    SegmentInk m_ink;
};
