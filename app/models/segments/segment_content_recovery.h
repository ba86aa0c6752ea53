#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <vector>

// The recovery steps of the editable document: how a segment list is found in content that may be fenced,
// encoded as JSON inside JSON, wrapped in envelopes or written in an older article layout.
namespace segmentContentRecovery {

// Removes U+FEFF and the zero-width space, non-joiner and joiner (U+00A0 stays).
QString stripInvisible(const QString &text);
// The body of a code fence that wraps the whole text ("```json ... ```"), trimmed. Otherwise the body of the
// first fenced block inside the text when it decodes as a segments document; any other fence inside the text is
// content ("Run ```ls``` first") and stays. Returns the text, trimmed, when nothing is taken.
QString stripCodeFence(const QString &text);
// Decodes, then undoes up to three more levels of JSON written as a JSON text. Throws on bad syntax.
ordered_json decodePossiblyNestedJson(const QString &text);
// The segment list of a value: the value itself, "segments", or one found under an envelope member
// ("data", "result", "items", "payload", "content"), also where that member is JSON written as text.
std::optional<ordered_json> extractSegments(const ordered_json &value);
// Segment objects built from an older article layout (title, subtitle, summary, body text).
std::vector<ordered_json> extractLegacySegments(const ordered_json &root);
// The paragraphs of a text: code fence removed, split at blank lines, white space collapsed.
QStringList splitParagraphs(const QString &text);
// Invisible characters and a fence removed, white space collapsed; placeholders ("null", "{}") give "".
QString normalizeFragment(const QString &text);

} // namespace segmentContentRecovery
