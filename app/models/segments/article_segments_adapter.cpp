/*
 * Thin layer over the editable document. Only SegmentFormatError becomes an empty result; other
 * exceptions pass through to the caller. `failure` is written only in that case, so it keeps its
 * old value on success.
 */
#include "app/models/segments/article_segments_adapter.h"

#include "app/models/segments/segment_format_error.h"

std::optional<EditableSegmentsDocument> ArticleSegmentsAdapter::open(
    const QString &contentJson, const Clock *clock, QString *failure)
{
    try {
        return EditableSegmentsDocument::fromContentJson(contentJson, clock);
    } catch (const SegmentFormatError &error) {
        if (failure)
            *failure = error.description();
        return std::nullopt;
    }
}

bool ArticleSegmentsAdapter::replaceText(
    EditableSegmentsDocument &document, const QString &editor, qsizetype position, const QString &text)
{
    return document.replaceText(position, text, editor);
}
