/*
 * Builds the widgets for one segment from a plan made in the constructor: either a heading card,
 * or a paragraph with an optional list dot inside a callout or a plain box. Both routes send their
 * spans through withCalloutWidgets(), which swaps inline callout boxes for real widgets. Those
 * widgets parse their own content and send it through the same method, so callouts can nest. The
 * plan's direction is handed to each paragraph and row explicitly.
 */
#include "app/widgets/segments/rich_text_segment.h"

#include "app/models/segments/inline_callout_box.h"
#include "app/models/segments/inline_marker_parser.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/app_colors.h"
#include "app/widgets/rich_text/inline_widget_box.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/heading_card.h"
#include "app/widgets/segments/rich_text_segment_planner.h"
#include "app/widgets/segments/tag_callout_builder.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Tags whose inline callout text runs from the start rather than justified.
const QStringList &startAlignedCalloutTags()
{
    static const QStringList tags {u"SUBHEADING"_s, u"DIVIDER"_s, u"LIST_NUM"_s, u"LIST_DOT"_s, u"LIST_STEPS"_s,
        u"TABLE"_s, u"POEM"_s, u"IMG"_s, u"VIDEO"_s, u"CODE"_s};
    return tags;
}

// The returned box has no parent, so the caller must place it. The layout makes the box the owner
// of the content.
QWidget *withMargins(QWidget *content, QMargins margins)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(margins);
    column->addWidget(content);
    return box;
}

// Paragraphs have no meta-object of their own, so they are found by name and checked by type.
RichParagraph *namedParagraph(const QWidget &root, const QString &name)
{
    // Another kind of widget may carry the same name, so the search goes on until the type fits as
    // well; it gives null when nothing does.
    for (QWidget *child : root.findChildren<QWidget *>(name)) {
        if (auto *paragraph = dynamic_cast<RichParagraph *>(child))
            return paragraph;
    }
    return nullptr;
}

} // namespace

// The plan is made from the members, not from the parameters, which have been moved from by then.
// m_segment and m_options must therefore be initialised before m_plan.
RichTextSegment::RichTextSegment(Segment segment, RichTextSegmentOptions options, QWidget *parent)
    : QWidget(parent)
    , m_segment(std::move(segment))
    , m_options(std::move(options))
    , m_plan(RichTextSegmentPlanner(m_segment, m_options).plan())
{
    setObjectName(u"rich-text-segment"_s);
    setLayoutDirection(m_plan.direction);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_plan.kind == RichTextSegmentPlan::Kind::Heading ? buildHeading() : buildStyledText());
}

QWidget *RichTextSegment::buildHeading()
{
    const SegmentSettings &settings = m_options.render.settings;
    const bool dark = settings.isDarkMode;
    const RichTextSegmentPlan::Heading &heading = m_plan.heading;
    const QList<InlineSpan> spans = withCalloutWidgets(m_plan.spans);
    RichParagraph *text = nullptr;
    // Spans from HTML go into a RichParagraph as they are, while the others are grouped under one
    // root as the source of a ZazeText. That is a RichParagraph too, so the name, alignment and
    // direction are set once for both below.
    if (heading.fromHtml) {
        text = new RichParagraph;
        text->setSpans(spans, heading.style);
    } else {
        auto *zazeText = new ZazeText;
        zazeText->setBaseStyle(heading.style);
        zazeText->setTextSpan(InlineSpan::group(spans));
        zazeText->setPreferredDirection(m_plan.direction);
        text = zazeText;
    }
    text->setObjectName(u"segment-heading-text"_s);
    text->setTextAlign(TextAlign::Center);
    text->setTextDirection(m_plan.direction);
    const QColor fill = dark ? lerpColour(settings.backgroundColor, QColor::fromRgba(0xFF1E293B), 0.72)
                             : lerpColour(settings.backgroundColor, Qt::white, 0.45);
    auto *card = new DecoratedBox(new HeadingCard(text, heading.barColor),
        {.margin = {0, 20, 0, 20},
            .decoration = {.color = fill,
                .border = BoxDecoration::Side {dark ? withOpacity(Qt::white, 8) : withOpacity(Qt::black, 6), 1},
                .radius = 16,
                .shadows = {{withOpacity(Qt::black, dark ? 28 : 9), {0, 8}, 18}}}});
    card->setObjectName(u"segment-heading"_s);
    // The minimum covers the whole widget, so the margins of 20 above and below are added to the
    // 80 of the visible card.
    card->setMinimumHeight(80 + 40);
    return card;
}

QWidget *RichTextSegment::buildStyledText()
{
    auto *paragraph = new RichParagraph;
    paragraph->setObjectName(u"segment-paragraph"_s);
    paragraph->setSpans(withCalloutWidgets(m_plan.spans), m_plan.baseStyle);
    paragraph->setTextAlign(m_plan.align);
    paragraph->setTextDirection(m_plan.direction);
    if (m_plan.indentFirstLine)
        paragraph->setFirstLineIndent(m_plan.firstLineIndent);
    m_paragraph = paragraph;
    // The list dot goes on before any callout or box, so the frame encloses the dot and the
    // paragraph together.
    QWidget *element = m_plan.listDot ? wrapWithListDot(paragraph) : paragraph;

    if (m_plan.callout) {
        const TagCalloutBuilder builder(m_options.render, m_plan.direction);
        QWidget *callout = builder.buildTagCallout(*m_plan.callout, element, m_plan.baseStyle, m_plan.segmentText);
        // The paragraph is looked up in the finished callout rather than taken from the pointer
        // above, so m_paragraph names one that is really in it. A table goes straight to the
        // second search; other layouts try callout-paragraph first. It stays null when neither
        // name is found.
        if (TagCalloutStyles::layoutFor(*m_plan.callout) == CalloutLayout::Table)
            m_paragraph = nullptr;
        else
            m_paragraph = namedParagraph(*callout, u"callout-paragraph"_s);
        if (m_paragraph == nullptr)
            m_paragraph = namedParagraph(*callout, u"segment-paragraph"_s);
        callout->setObjectName(u"segment-callout"_s);
        return callout;
    }
    // A plan without a decoration gets a default one, so margin and padding are applied in the
    // same way in both cases.
    QWidget *box = new DecoratedBox(element,
        {.margin = m_plan.box.margin,
            .padding = m_plan.box.padding,
            .decoration = m_plan.box.decoration.value_or(BoxDecoration {})});
    box->setObjectName(u"segment-box"_s);
    return box;
}

QWidget *RichTextSegment::wrapWithListDot(QWidget *paragraph) const
{
    TextStyle bullet = m_plan.baseStyle;
    bullet.fontWeight = 600;
    // The bullet follows the paragraph's colour, or the body ink when the style sets none, and is
    // then made slightly translucent.
    bullet.color = withOpacity(bullet.color.value_or(SegmentInk(m_options.render.settings).bodyInk()), 80);
    auto *dot = new ZazeText(u"•"_s, bullet);
    dot->setObjectName(u"segment-bullet"_s);
    auto *row = new QWidget;
    // A horizontal layout is mirrored by its widget's direction, which puts the dot on the right
    // in right-to-left text.
    row->setLayoutDirection(m_plan.direction);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(dot, 0, Qt::AlignTop);
    // The stretch of 1 gives the paragraph the width the dot leaves over.
    layout->addWidget(paragraph, 1);
    return row;
}

QList<InlineSpan> RichTextSegment::withCalloutWidgets(const QList<InlineSpan> &spans) const
{
    QList<InlineSpan> out;
    out.reserve(spans.size());
    for (const InlineSpan &span : spans) {
        // A span without a box gives a null pointer here, and the cast of null is null, so
        // ordinary text falls through to the copy below.
        if (const auto *callout = dynamic_cast<const InlineCalloutBox *>(span.box.get())) {
            // The unique_ptr hands the new widget to the box, which is why it is built without a
            // parent.
            out += InlineSpan::embedded(
                std::make_shared<InlineWidgetBox>(std::unique_ptr<QWidget>(buildInlineCalloutWidget(
                                                      callout->tag(), callout->content(), callout->style())),
                    InlineBox::Alignment::Middle));
            continue;
        }
        // Other spans are copied and their children converted in turn, so a callout deep inside a
        // styled run is found as well, and the list passed in stays unchanged.
        InlineSpan copy = span;
        copy.children = withCalloutWidgets(span.children);
        out += copy;
    }
    return out;
}

QWidget *RichTextSegment::buildInlineCalloutWidget(
    const QString &tag, const QString &content, const TextStyle &style) const
{
    const SegmentRenderOptions &render = m_options.render;
    const SegmentInk ink(render.settings);
    const Qt::LayoutDirection direction = m_plan.direction;
    const InlineMarkerParser parser(render.settings.isDarkMode, m_segment.specialTags());
    // The style resolved from the segment comes first; the one for the tag alone is used when
    // there is none.
    const TagCalloutStyle calloutStyle
        = TagCalloutStyles::resolve(m_segment, QStringList {tag}).value_or(TagCalloutStyles::forTag(tag));
    QWidget *element = nullptr;
    // A list item gets no frame or icon. Its bullet is a paragraph of its own, so wrapped lines of
    // text stay beside it instead of running underneath.
    if (tag == u"LIST_DOT") {
        TextStyle bulletStyle = style;
        bulletStyle.fontWeight = 700;
        auto *bullet = new RichParagraph;
        bullet->setSpans({InlineSpan::plain(u"• "_s, bulletStyle)}, bulletStyle);
        bullet->setTextDirection(direction);
        auto *paragraph = new RichParagraph;
        // The parsed text goes back through withCalloutWidgets(), so callouts within the item
        // become widgets too.
        paragraph->setSpans(withCalloutWidgets(parser.parseTextAndBoldQuotes(content, style)), style);
        paragraph->setTextDirection(direction);
        paragraph->setTextAlign(TextAlign::Start);
        auto *row = new QWidget;
        row->setLayoutDirection(direction);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->setSpacing(0);
        layout->addWidget(bullet, 0, Qt::AlignTop);
        layout->addWidget(paragraph, 1);
        element = row;
    } else {
        TextStyle textStyle = style;
        // A text size of 16 becomes 16 * 0.8125 = 13. Without a size, 16 is used as it is, not
        // scaled.
        textStyle.fontSize = style.fontSize ? *style.fontSize * 0.8125 : 16;
        textStyle.height = 1.55;
        textStyle.color = ink.mutedInk();
        auto *paragraph = new RichParagraph;
        // Uses textStyle after its size, height and colour are set, so the parsed runs start from
        // the callout's look and not from the surrounding text's.
        paragraph->setSpans(withCalloutWidgets(parser.parseTextAndBoldQuotes(content, textStyle)), textStyle);
        paragraph->setTextAlign(startAlignedCalloutTags().contains(tag) ? TextAlign::Start : TextAlign::Justify);
        paragraph->setTextDirection(direction);
        // Flat rendering leaves the bare paragraph, without icon, fill or outline.
        if (render.flatRendering) {
            element = paragraph;
        } else {
            const TagCalloutBuilder builder(render, direction);
            const QColor bg = ink.adaptCalloutBg(calloutStyle.background);
            QColor transparent = bg;
            transparent.setAlpha(0);
            // The points are fractions of the box, so this runs from top to bottom: in a box 200
            // high the fill starts at bg, is down to 10 % opacity after 20 pixels, and has faded
            // out at the bottom.
            const RelativeLinearGradient fill {{0, 0}, {0, 1}, {{0, bg}, {0.1, withOpacity(bg, 10)}, {1, transparent}}};
            const QColor border
                = render.settings.isDarkMode ? withOpacity(calloutStyle.border, 42) : calloutStyle.border;
            QWidget *inner = builder.buildFlowingCalloutContent(ink.adaptCalloutAccent(calloutStyle.accent), paragraph,
                calloutStyle.icon, calloutStyle.showIcon, direction, textStyle);
            // Fill and outline share the radius of 16, so the line follows the edge of the fill.
            element = new DecoratedBox(inner,
                {.padding = {14, 12, 14, 12},
                    .decoration = {.gradient = fill, .radius = 16},
                    .outline = FadingBorderPainter(border, 16, 1)});
        }
    }
    QWidget *spaced = withMargins(element, QMargins(0, 8, 0, 8));
    spaced->setObjectName(u"inline-callout"_s);
    // The outer box is a plain QWidget, so the tag and label travel with it as dynamic properties.
    spaced->setProperty("calloutTag", tag);
    spaced->setProperty("calloutLabel", calloutStyle.label);
    spaced->setLayoutDirection(direction);
    return spaced;
}
