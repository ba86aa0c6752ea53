/*
 * Checks SegmentInlineEditing, which edits one text segment at a time inside an
 * EditableSegmentsDocument, and ZazeDisplayCache, which converts display text around bracketed
 * markers. The editing object reaches its document, the editor's identity and the permission
 * through callbacks, so the fixture can swap the document's content or count changes without
 * rebuilding it. An edit runs from start() through setDraft() to save() or cancel(), and only a
 * successful save writes to the document. The remaining cases cover deleting, underlining, and the
 * static rules on identity and highlighting.
 */
#include "app/controllers/articles/segment_inline_editing.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace segment_inline_editing_test {
namespace {

// Each index equals the position in the list, so tests use one number for both. Positions 0, 2 and
// 3 hold text, 1 a picture and 4 a divider; the expected results depend on this layout.
const QString kContent = uR"({"segments":[
 {"type":"paragraph","index":0,"text":"бір"},
 {"type":"image","index":1,"url":"https://x.kz/a.png"},
 {"type":"paragraph","index":2,"text":"екі"},
 {"type":"paragraph","index":3,"text":"үш"},
 {"type":"divider","index":4}]})"_s;

UserModel user(ordered_json json)
{
    return UserModel::fromJson(json);
}

class SegmentInlineEditingTest : public testing::Test {
protected:
    // The members behind these callbacks are declared further down and are initialised after this
    // one, so the constructor of editing must not use what the callbacks return. No mayEdit is
    // given here, and the tests show that editing is then allowed.
    SegmentInlineEditing editing {{
        .document = [this] { return &document; },
        .editorIdentity = [] { return u"7"_s; },
        .documentChanged = [this] { ++changes; },
    }};

    ordered_json raw(qsizetype position) const { return document.rawSegments()[size_t(position)]; }

    FakeClock clock;
    // Takes the address of clock, which must stay declared above it.
    EditableSegmentsDocument document = EditableSegmentsDocument::fromContentJson(kContent, &clock);
    int changes = 0;
};

// The draft is trimmed on saving, so the padded input is stored as the bare word under
// edited_text, while text keeps the original. The identity callback supplies the 7 in edited_by.
// The time is checked for presence only.
TEST_F(SegmentInlineEditingTest, SavingWritesTheEditMarksAndNeverTheText)
{
    ASSERT_TRUE(editing.start(2));
    EXPECT_EQ(editing.draft(), u"екі"_s);
    editing.setDraft(u"  жаңа  "_s);
    EXPECT_TRUE(editing.hasUnsavedDraft());
    EXPECT_EQ(editing.save(), SegmentInlineEditing::SaveOutcome::Saved);
    EXPECT_FALSE(editing.isOpen());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(raw(2)["text"], "екі");
    EXPECT_EQ(raw(2)["edited_text"], "жаңа");
    EXPECT_EQ(raw(2)["edited_by"], "7");
    EXPECT_TRUE(raw(2).contains("edited_at"));

    // A second edit starts from the edited text and overwrites it.
    ASSERT_TRUE(editing.start(2));
    EXPECT_EQ(editing.draft(), u"жаңа"_s);
    // An unsaved draft means one that differs from the text the field opened with, so a freshly
    // reopened field has none.
    EXPECT_FALSE(editing.hasUnsavedDraft());
    editing.setDraft(u"тағы"_s);
    editing.save();
    EXPECT_EQ(raw(2)["text"], "екі");
    EXPECT_EQ(raw(2)["edited_text"], "тағы");
}

// A draft of only spaces and a line break is empty after trimming. The save reports this without
// closing the field, so the user can go on typing, and without a change callback. After cancel()
// the same call reports that nothing is open.
TEST_F(SegmentInlineEditingTest, BlankTextKeepsTheFieldOpenAndTheDocumentUnchanged)
{
    const QString before = document.toContentJson();
    ASSERT_TRUE(editing.start(0));
    editing.setDraft(u" \n  "_s);
    EXPECT_EQ(editing.save(), SegmentInlineEditing::SaveOutcome::EmptyText);
    EXPECT_EQ(editing.editingIndex(), 0);
    EXPECT_EQ(document.toContentJson(), before);
    EXPECT_FALSE(document.isDirty());
    EXPECT_EQ(changes, 0);

    editing.cancel();
    EXPECT_FALSE(editing.isOpen());
    EXPECT_EQ(editing.save(), SegmentInlineEditing::SaveOutcome::NothingOpen);
}

TEST_F(SegmentInlineEditingTest, OnlyTextKindsOpenTheField)
{
    EXPECT_FALSE(editing.start(1)); // picture
    EXPECT_FALSE(editing.start(4)); // divider
    EXPECT_FALSE(editing.start(9)); // outside
    EXPECT_FALSE(editing.isOpen());
    // They can still be underlined and deleted.
    EXPECT_TRUE(editing.toggleUnderline(1));
    // Deleting the last segment shifts no other position.
    EXPECT_TRUE(editing.deleteSegment(4));
}

TEST_F(SegmentInlineEditingTest, StartingAnotherSegmentDropsTheOpenDraft)
{
    editing.start(0);
    editing.setDraft(u"өзгерді"_s);
    editing.start(3);
    EXPECT_EQ(editing.editingIndex(), 3);
    EXPECT_EQ(editing.draft(), u"үш"_s);
    EXPECT_FALSE(document.isDirty());
}

TEST_F(SegmentInlineEditingTest, DeletingMovesOrClosesTheOpenField)
{
    const struct {
        const char *name;
        qsizetype open;
        qsizetype deleted;
        std::optional<qsizetype> after;
    } rows[] = {
        {"earlier", 3, 2, 2},
        {"the open one", 2, 2, std::nullopt},
        {"later", 0, 2, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The new content is assigned into the same object, so the pointer handed out by the
        // document callback stays valid.
        document = EditableSegmentsDocument::fromContentJson(kContent, &clock);
        ASSERT_TRUE(editing.start(row.open));
        const QString draft = editing.draft();
        EXPECT_TRUE(editing.deleteSegment(row.deleted));
        // With segment 3 open, deleting 2 moves the field to 2 and keeps its draft. Deleting the
        // open segment closes the field, and deleting a later one leaves the index alone.
        EXPECT_EQ(editing.editingIndex(), row.after);
        // This asks whether an index is present, not whether it is non-zero, so the row that
        // expects 0 also has its draft compared.
        if (row.after)
            EXPECT_EQ(editing.draft(), draft);
        editing.cancel();
    }
    EXPECT_FALSE(editing.deleteSegment(40));
}

// Switching off writes false instead of removing the key. Each toggle counts as one change, and
// the open field is not disturbed.
TEST_F(SegmentInlineEditingTest, UnderlineTwiceLeavesFalseAndTheFieldOpen)
{
    editing.start(0);
    EXPECT_TRUE(editing.toggleUnderline(0));
    EXPECT_EQ(raw(0)["underline"], true);
    EXPECT_TRUE(editing.toggleUnderline(0));
    EXPECT_EQ(raw(0)["underline"], false);
    EXPECT_EQ(editing.editingIndex(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(SegmentInlineEditingTest, ANonEditorOrAMissingDocumentChangesNothing)
{
    bool may = false;
    EditableSegmentsDocument *doc = &document;
    // The callbacks capture may and doc by reference, so the assignments below take effect on this
    // same object. First a document exists but editing is forbidden, then editing is allowed but
    // the document is null.
    SegmentInlineEditing guarded({.document = [&] { return doc; },
        .editorIdentity = [] { return u"x"_s; },
        .documentChanged = [] {},
        .mayEdit = [&] { return may; }});
    EXPECT_FALSE(guarded.start(0));
    EXPECT_FALSE(guarded.deleteSegment(0));
    may = true;
    doc = nullptr;
    EXPECT_FALSE(guarded.start(0));
    EXPECT_FALSE(guarded.toggleUnderline(0));
    EXPECT_FALSE(document.isDirty());
}

// Each line drops the field that won before: id comes first, then username, then email. A user
// with none of them and no user at all both give unknown.
TEST(SegmentInlineEditingRules, ReaderIdentityFallsBackInOrder)
{
    EXPECT_EQ(SegmentInlineEditing::readerIdentity(user({{"id", "5"}, {"username", "u"}, {"email", "e@x.kz"}})), u"5"_s);
    EXPECT_EQ(SegmentInlineEditing::readerIdentity(user({{"username", "u"}, {"email", "e@x.kz"}})), u"u"_s);
    EXPECT_EQ(SegmentInlineEditing::readerIdentity(user({{"email", "e@x.kz"}})), u"e@x.kz"_s);
    EXPECT_EQ(SegmentInlineEditing::readerIdentity(user(ordered_json::object())), u"unknown"_s);
    EXPECT_EQ(SegmentInlineEditing::readerIdentity(std::nullopt), u"unknown"_s);
}

TEST(SegmentInlineEditingRules, AdministratorsSeeEveryEditEditorsTheirOwn)
{
    const auto segment = [](ordered_json extra) {
        ordered_json json {{"type", "paragraph"}, {"index", 0}, {"text", "t"}};
        json.update(extra);
        return Segment::fromJson(json);
    };
    const Segment mine = segment({{"edited_text", "a"}, {"edited_by", "5"}});
    const Segment theirs = segment({{"edited_text", "a"}, {"edited_by", "9"}});
    // Carries an editor but no edited text, so it is not highlighted, not even for an
    // administrator.
    const Segment plain = segment({{"edited_by", "5"}});
    const UserModel admin = user({{"id", "1"}, {"role", "admin"}});
    const UserModel editor = user({{"id", "5"}, {"role", "editor"}});

    EXPECT_TRUE(SegmentInlineEditing::shouldHighlight(mine, admin));
    EXPECT_TRUE(SegmentInlineEditing::shouldHighlight(theirs, admin));
    EXPECT_TRUE(SegmentInlineEditing::shouldHighlight(mine, editor));
    EXPECT_FALSE(SegmentInlineEditing::shouldHighlight(theirs, editor));
    EXPECT_FALSE(SegmentInlineEditing::shouldHighlight(plain, admin));
    EXPECT_FALSE(SegmentInlineEditing::shouldHighlight(mine, std::nullopt));
}

// A recognised marker loses its padding, asterisks and direction mark, and a trailing slash moves
// to the front: [term/] becomes [/TERM]. With two slashes, or with 33 spaces inside, the brackets
// are ordinary text and go through the converter unchanged in shape; 32 spaces still make a
// marker.
TEST(ZazeDisplayCache, MarkersPassTheConversionInCanonicalForm)
{
    int calls = 0;
    // Upper-casing stands in for the script: it shows which parts went through the converter.
    ZazeDisplayCache cache([&calls](const QString &text) {
        ++calls;
        return text.toUpper();
    });
    const struct {
        QString text;
        QString shown;
    } rows[] = {
        {u"[b]сөз[/b]"_s, u"[B]СӨЗ[/B]"_s},
        {u"[ TERM ]х"_s, u"[TERM]Х"_s},
        {u"[/і]а"_s, u"[/I]А"_s},
        {u"[term/]"_s, u"[/TERM]"_s},
        {u"[/b/]"_s, u"[/B/]"_s},
        {u"[tip]"_s, u"[TIP]"_s},
        {u"[**b**]қ"_s, u"[B]Қ"_s},
        {u"[\u200Fb]"_s, u"[B]"_s},
        {u"[b"_s + QString(33, u' ') + u"]"_s, u"[B"_s + QString(33, u' ') + u"]"_s},
        {u"[b"_s + QString(32, u' ') + u"]"_s, u"[B]"_s},
        {QString(), QString()},
    };
    for (const auto &row : rows)
        EXPECT_EQ(cache.convert(row.text), row.shown) << row.text.toStdString();
    const int afterFirstPass = calls;
    for (const auto &row : rows)
        cache.convert(row.text);
    EXPECT_EQ(calls, afterFirstPass); // each distinct text once
    // Of the 11 rows 10 reach the converter, so a text costs one call even where markers split it.
    EXPECT_EQ(afterFirstPass, int(std::size(rows)) - 1); // the empty text is never converted
}

} // namespace
} // namespace segment_inline_editing_test
