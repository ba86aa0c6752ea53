#pragma once

#include "app/models/segments/inline_span.h"
#include "app/models/segments/tag_callout_style.h"
#include "app/models/segments/text_align.h"
#include "app/theme/box_decoration.h"
#include "app/theme/text_style.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <Qt>
#include <optional>

// How one text segment is drawn, decided without widgets: a heading card, or a paragraph with its alignment,
// indent, bullet and the callout or box around it. The view builds exactly this.
struct RichTextSegmentPlan {
    enum class Kind { Heading, Text };

    struct Heading {
        int level = 1;
        QColor barColor;
        int weight = 600;
        double factor = 1; // of the base font size, before right-to-left damping
        TextStyle style;
        // From the segment's HTML (drawn as rich text) rather than from its text.
        bool fromHtml = false;
    };

    // The box of a css class, or the plain box of a paragraph.
    struct Box {
        QMargins margin;
        QMargins padding;
        std::optional<BoxDecoration> decoration;
    };

    Kind kind = Kind::Text;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    TextStyle baseStyle;
    // The text's spans, with the metrics and the karaoke highlight applied.
    QList<InlineSpan> spans;
    Heading heading;

    TextAlign align = TextAlign::Justify;
    bool indentFirstLine = false;
    double firstLineIndent = 0;
    bool listDot = false;
    // The tag callout the paragraph sits in; when set, `box` is not used.
    std::optional<TagCalloutStyle> callout;
    Box box;
    // The segment's stored text, which a table callout reads.
    QString segmentText;
};
