#pragma once

#include "app/models/segments/editable_segments_document.h"

#include <QString>
#include <optional>

// How the article reader and editor use the editable document. They treat a document that cannot be built as
// their own load failure (a message on the screen, not an exception), and name the editor first.
class ArticleSegmentsAdapter {
public:
    // None when the content holds a segment that cannot be decoded; the reason goes to `failure` when given. The
    // clock (never null) stamps the document's edits.
    static std::optional<EditableSegmentsDocument> open(
        const QString &contentJson, const Clock *clock, QString *failure = nullptr);

    static bool replaceText(
        EditableSegmentsDocument &document, const QString &editor, qsizetype position, const QString &text);
};
