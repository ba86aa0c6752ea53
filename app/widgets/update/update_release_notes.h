#pragma once

#include <QList>
#include <QString>

// One line of the update card's notes box: what it says and the space around it.
struct ReleaseNoteItem {
    enum class Kind {
        Heading, // a section name, bold
        Body, // a line or a bullet
        Raw, // notes the parser found nothing in, shown whole as one paragraph
    };

    Kind kind = Kind::Body;
    QString text;
    int spaceAbove = 0;
    int spaceBelow = 0;

    bool operator==(const ReleaseNoteItem &) const = default;
};

namespace UpdateReleaseNotes {

// The release notes as the card draws them: "# " title lines dropped, "##"/"###" lines and short lines ending in
// ":" as translated section headings, list markers turned into "• ", empty lines as gaps between items. Notes in
// which nothing is found give their raw text as one Raw item (an empty one for empty notes).
QList<ReleaseNoteItem> build(const QString &releaseNotes);

} // namespace UpdateReleaseNotes
