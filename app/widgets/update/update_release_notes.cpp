/*
 * Turns release notes into items in one pass over their trimmed lines. A line that is neither
 * empty nor a title becomes a heading if sectionName accepts it and body text otherwise. Empty
 * lines make no item: they add up in pendingGap, which goes above the next item or, at the end,
 * below the last one.
 */
#include "app/widgets/update/update_release_notes.h"

#include "app/widgets/update/update_texts.h"

#include <QStringList>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEmptyLineGap = 8;
constexpr int kHeadingSpaceAbove = 4;
constexpr int kLineSpaceBelow = 2;
// Counts the colon too. A longer line that ends in a colon is taken as a sentence and stays body
// text.
constexpr qsizetype kMaxHeadingLength = 40;

// Each marker is one sign and a space; bodyText relies on that length when it cuts two characters.
const std::array<QStringView, 3> kListMarkers = {u"- ", u"• ", u"* "};

bool isListItem(QStringView line)
{
    for (QStringView marker : kListMarkers) {
        if (line.startsWith(marker))
            return true;
    }
    return false;
}

// The match is exact, including case: "Added" is translated, "added" comes back unchanged.
QString translatedSection(const QString &name)
{
    if (name == u"Added")
        return UpdateTexts::added;
    if (name == u"Fixed")
        return UpdateTexts::fixed;
    if (name == u"Changed")
        return UpdateTexts::changed;
    if (name == u"Security")
        return UpdateTexts::security;
    return name;
}

// The section a line names, or none when it is not a heading.
std::optional<QString> sectionName(const QString &line)
{
    // The space belongs to the marker, so "### Fixed" matches only the first and gives "Fixed",
    // while "###Fixed" matches neither.
    for (QStringView marker : {u"### "_s, u"## "_s}) {
        if (line.startsWith(marker))
            return line.mid(marker.size()).trimmed();
    }
    // List items are ruled out, so "- Fixed:" stays a bullet while "Fixed:" names a section.
    if (!isListItem(line) && line.endsWith(u':') && line.size() <= kMaxHeadingLength)
        return line.chopped(1).trimmed();
    return std::nullopt;
}

QString bodyText(const QString &line)
{
    if (isListItem(line))
        return u"• "_s + line.mid(2).trimmed();
    return line;
}

} // namespace

QList<ReleaseNoteItem> UpdateReleaseNotes::build(const QString &releaseNotes)
{
    QList<ReleaseNoteItem> items;
    int pendingGap = 0;
    QString normalised = releaseNotes;
    normalised.replace(u"\r\n"_s, u"\n"_s);
    for (const QString &rawLine : normalised.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            // Empty lines before the first item leave no gap at the top of the box.
            if (!items.isEmpty())
                pendingGap += kEmptyLineGap;
            continue;
        }
        // A skipped title keeps pendingGap, so one empty line on each side of it gives the next
        // item 8 + 8 = 16.
        if (line.startsWith(u"# "))
            continue; // the document's title
        ReleaseNoteItem item;
        if (const std::optional<QString> section = sectionName(line)) {
            item.kind = ReleaseNoteItem::Kind::Heading;
            item.text = translatedSection(*section) + u':';
            item.spaceAbove = items.isEmpty() ? 0 : kHeadingSpaceAbove;
        } else {
            item.kind = ReleaseNoteItem::Kind::Body;
            item.text = bodyText(line);
        }
        // Added to the heading's own space: after one empty line a later heading gets 4 + 8 = 12.
        item.spaceAbove += pendingGap;
        item.spaceBelow = kLineSpaceBelow;
        pendingGap = 0;
        items.append(item);
    }
    if (items.isEmpty())
        return {ReleaseNoteItem {ReleaseNoteItem::Kind::Raw, releaseNotes, 0, 0}};
    items.last().spaceBelow += pendingGap; // trailing empty lines keep their room at the end of the box
    return items;
}
