/*
 * Checks how raw release notes are turned into a list of items, each with a kind, a text and the
 * space above and below it. Expected items come from heading() and body(), whose defaults are the
 * spacing of a single line, so a test names a space only where it differs. The tests go from a
 * whole example to single lines, then to blank lines and to notes that yield no items of their
 * own.
 */
#include "app/widgets/update/update_release_notes.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Found by argument lookup, so it lives beside the item's own namespace.
static void PrintTo(const ReleaseNoteItem &item, std::ostream *out)
{
    *out << int(item.kind) << " \"" << item.text.toStdString() << "\" above " << item.spaceAbove << " below "
         << item.spaceBelow;
}

namespace update_release_notes_test {
namespace {

using Kind = ReleaseNoteItem::Kind;

// The defaults suit a heading that comes first; after another item it has 4 above.
ReleaseNoteItem heading(const QString &text, int above = 0, int below = 2)
{
    return {Kind::Heading, text, above, below};
}
ReleaseNoteItem body(const QString &text, int above = 0, int below = 2)
{
    return {Kind::Body, text, above, below};
}

// Holds both heading forms, "##" and a closing colon, and two bullet signs. The title with a
// single "#" yields no item, and the blank line after it adds no space because no item comes
// before it.
const QString kExample = u"# Zelmora 2.4\n\n## Added\n- Offline shelf\nFixed:\n* Crash on start"_s;

TEST(UpdateReleaseNotes, TheExampleGivesTwoTranslatedHeadingsAndTheirBullets)
{
    const QList<ReleaseNoteItem> expected {
        heading(u"Қосылды:"_s), body(u"• Offline shelf"_s), heading(u"Түзетілді:"_s, 4), body(u"• Crash on start"_s)};
    EXPECT_EQ(UpdateReleaseNotes::build(kExample), expected);
    QString crlf = kExample;
    // Windows line ends must make no difference: a carriage return left on a line would end up in
    // its text and hide the colon that closes "Fixed:".
    crlf.replace(u"\n"_s, u"\r\n"_s);
    EXPECT_EQ(UpdateReleaseNotes::build(crlf), expected);
}

TEST(UpdateReleaseNotes, TellsHeadingsFromBodyLines)
{
    // A line ending in a colon is a heading up to 40 characters, the colon included: 39 letters
    // and a colon still pass, 40 and a colon become body text.
    const QString fortyOne = QString(40, u'x') + u':';
    const QString forty = QString(39, u'x') + u':';
    // A bullet outranks a closing colon, so "- Note:" is body text. A marker counts only with a
    // space after it, so "-dash" stays whole. A "##" heading with an unknown name is kept in its
    // own words, with a colon added.
    const struct {
        const char *name;
        QString line;
        ReleaseNoteItem item;
    } rows[] = {
        {"hashHeadingUnknownName", u"## Known issues"_s, heading(u"Known issues:"_s)},
        {"tripleHashTranslated", u"###  Security "_s, heading(u"Қауіпсіздік:"_s)},
        {"doubleHashTranslated", u"## Changed"_s, heading(u"Өзгертілді:"_s)},
        {"colonHeadingUnchanged", u"Known issues:"_s, heading(u"Known issues:"_s)},
        {"colonHeadingOfFortyCharacters", forty, heading(QString(39, u'x') + u':')},
        {"colonLineOfFortyOneCharacters", fortyOne, body(fortyOne)},
        {"dashBulletEndingInColon", u"- Note:"_s, body(u"• Note:"_s)},
        {"dotBullet", u"•   spaced out  "_s, body(u"• spaced out"_s)},
        {"starBullet", u"  * Crash  "_s, body(u"• Crash"_s)},
        {"plainLine", u"  Faster start  "_s, body(u"Faster start"_s)},
        {"markerWithoutSpace", u"-dash"_s, body(u"-dash"_s)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UpdateReleaseNotes::build(row.line), QList<ReleaseNoteItem> {row.item});
    }
}

TEST(UpdateReleaseNotes, EmptyLinesAreGapsBetweenItemsOnly)
{
    // The two leading blank lines add nothing. The two between One and Two give 16, or 8 each, and
    // a line of spaces counts as blank. The two left after the last heading add 16 to its usual 2,
    // giving 18.
    EXPECT_EQ(UpdateReleaseNotes::build(u"\n\nOne\n\n  \nTwo\n## Added\n\n"_s),
        (QList<ReleaseNoteItem> {body(u"One"_s), body(u"Two"_s, 16), heading(u"Қосылды:"_s, 4, 18)}));
}

TEST(UpdateReleaseNotes, NotesWithNothingToShowAreShownRaw)
{
    const struct {
        const char *name;
        QString notes;
    } rows[] = {{"empty", u""_s}, {"titleOnly", u"# Zelmora 2.4\r\n\r\n"_s}, {"blank", u"  \n \n"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The notes come back unchanged, line ends and title mark included, as one item without
        // spacing, so the list is not empty even for empty notes.
        EXPECT_EQ(UpdateReleaseNotes::build(row.notes),
            (QList<ReleaseNoteItem> {ReleaseNoteItem {Kind::Raw, row.notes, 0, 0}}));
    }
}

} // namespace
} // namespace update_release_notes_test
