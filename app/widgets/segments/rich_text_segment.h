#pragma once

#include "app/models/segments/segment_model.h"
#include "app/widgets/segments/rich_text_segment_options.h"
#include "app/widgets/segments/rich_text_segment_plan.h"

#include <QWidget>

class RichParagraph;

// Draws one text segment of a book or an article as its plan says: a heading card, or a paragraph (with its
// first-line indent, a bullet for list items, and inline callout cards where their tokens were) inside its tag
// callout, its css-class box or a plain box. Built once from its inputs; the reader builds a new one when the
// karaoke state changes.
class RichTextSegment : public QWidget {
public:
    RichTextSegment(Segment segment, RichTextSegmentOptions options, QWidget *parent = nullptr);

    const RichTextSegmentPlan &plan() const { return m_plan; }
    // The paragraph of the segment's text (none for a heading card or a table callout).
    RichParagraph *paragraph() const { return m_paragraph; }

    // An inline callout card with `content` parsed in `style`, or the bullet row of an inline list item.
    QWidget *buildInlineCalloutWidget(const QString &tag, const QString &content, const TextStyle &style) const;

private:
    QWidget *buildHeading();
    QWidget *buildStyledText();
    QWidget *wrapWithListDot(QWidget *paragraph) const;
    // The spans with every inline callout placeholder replaced by its card.
    QList<InlineSpan> withCalloutWidgets(const QList<InlineSpan> &spans) const;

    Segment m_segment;
    RichTextSegmentOptions m_options;
    RichTextSegmentPlan m_plan;
    RichParagraph *m_paragraph = nullptr;
};
