#pragma once

#include "app/models/segments/segment_model.h"

#include <QString>

// The two measures of a segment's text that the reader's pages and actions use: how many characters count for
// pagination, and the plain text a heading, a copy or a running head shows.
namespace ReaderSegmentText {

// Characters that count: tags (<...>), white space, U+2000 to U+200F, U+3000 and "₋" left out. Edited text when
// there is some, else a paragraph's sentences, else the HTML (or text) plus each part's "text".
int textLength(const Segment &segment);
// The number of counting characters of one text.
int countedLength(QStringView text);
// The edited text, else the sentences joined by `sentenceSeparator`, else the text, else the HTML's text
// content, else the parts' texts joined by spaces; empty when there is none of these. The one plain text of a
// segment that headings, search, copying, read-aloud and export share.
QString plainText(const Segment &segment, const QString &sentenceSeparator = QStringLiteral(" "));
// The text with every <...> removed.
QString stripTags(const QString &html);

} // namespace ReaderSegmentText
