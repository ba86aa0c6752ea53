#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class EcmaRegex;
class Segment;

// How article content names books: link tags of the tag markup ("[LINK url=...]words[/LINK]") and bare book
// paths or addresses ("books/<slug>"). Pure text work, safe on any thread.
namespace articleBookLinkText {

// Any opening or closing link tag.
const EcmaRegex &linkTagPattern();
// A book path or address; group 1 is the slug as written.
const EcmaRegex &bookPathPattern();
// A whole opening link tag with a url value: double-quoted (group 1), single-quoted (2) or bare (3).
const EcmaRegex &linkTagUrlPattern();

// Lower-case Latin letters, digits and single hyphens; none when nothing of that is left.
std::optional<QString> normalizeBookSlug(const QString &text);
// The same slug for a title or a name.
std::optional<QString> slugifyLatinText(const QString &text);
// The slug of a url value: its book path's slug when it has one, else the whole value normalised.
std::optional<QString> extractSlugFromBookPath(const QString &text);
// The slugs of a text's link tags, then of its bare book paths, in order, without repeats.
QStringList extractBookLinkSlugs(const QString &text);
// The slugs of the segment's text, html and edited text, in that order, without repeats.
QStringList extractBookLinkSlugsFromSegment(const Segment &segment);
// The text without its link tags, runs of white space made one space, trimmed; the linked words stay.
QString stripLinkTags(const QString &text);
// Whether any text of the segments could hold a link (the cheap test before any regular expression runs).
bool mayHoldLinks(const QString &text);

} // namespace articleBookLinkText
