#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/services/books/book_content_upload_exception.h"
#include "app/services/books/book_content_upload_service.h"
#include "app/services/reader/reader_segments_file.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The index is stored in the object and is independent of the position in the list; several tests
// make them differ on purpose.
ordered_json editParagraph(qint64 index, const std::string &text)
{
    return {{"type", "paragraph"}, {"index", index}, {"text", text}};
}

// Without a second argument the user's id is "u1", the value the edit marks are compared with.
// Pass std::nullopt to get a user with no id.
UserModel editUser(QStringList roles, std::optional<QString> id = u"u1"_s)
{
    UserModel user;
    user.id = std::move(id);
    user.roles = std::move(roles);
    return user;
}

// Keeps the text and kind of a message; the optional duration passed to showMessage is not
// recorded.
struct EditMessage {
    QString text;
    BookEditingController::MessageKind kind;
};

// One upload attempt as the controller handed it over, recorded before the attempt succeeds or
// fails.
struct EditUpload {
    QString bookId;
    QStringList images;
    QString fileName;
    QByteArray bytes;
};

// A reader over a scratch book folder: its segments and their objects, the saves written to the real file, and
// dialogs answered from queues.
struct EditFixture {
    // By default the user is an editor, the document is a bare list and the store is private.
    // Passing the same store to two fixtures lets the second one see what the first one left
    // there, as when a book is opened again.
    explicit EditFixture(std::optional<UserModel> user = editUser({u"Editor"_s}), ordered_json root = {},
        std::shared_ptr<KvStore> sharedStore = std::make_shared<MemoryStore>())
        : store(std::move(sharedStore))
        , controller(BookEditingController::Dependencies {
              .clock = clock,
              .fileDialogs = dialogs,
              .upload = [this](QString bookId, QStringList images, QString fileName,
                            QByteArray bytes) { return upload(bookId, images, fileName, bytes); },
              .store = store,
              .user = std::move(user),
              .accessToken = {},
              .exports = {},
          })
    {
        book.id = u"book-1"_s;
        // A null root stands for a document that is a plain array. An object passed by the test is
        // kept, so its other keys can be checked after a save.
        this->root = root.is_null() ? ordered_json::array() : std::move(root);
        directory = scratch.path() + u"/books/book-1"_s;
        // The folder exists before the first save; a test that needs it missing removes it again.
        QDir().mkpath(directory + u"/segments"_s);
        // Comes last, because the reader's callbacks give out the book, root and directory set
        // above.
        controller.attach(reader());
    }

    // Builds the callbacks through which the controller sees the reader. Segments, maps and root
    // are returned by reference, so its edits land directly in the fixture. The lambdas capture
    // this, so the fixture must stay in place while the controller uses them.
    BookEditingController::Reader reader()
    {
        return {
            .book = [this] { return book; },
            .segments = [this]() -> QList<Segment> & { return segments; },
            .segmentMaps = [this]() -> std::vector<ordered_json> & { return maps; },
            .documentRoot = [this]() -> const ordered_json & { return root; },
            .bookDirectory = [this] { return directory; },
            .useZaze = [this] { return zaze; },
            .segmentsChanged = [this] { ++segmentChanges; },
            .saveSegmentsToFile = [this] { return saveFile(); },
            .searchAgain = [this]() -> QCoro::Task<> {
                // Only counts the call and completes without waiting.
                ++searches;
                co_return;
            },
            .setSearchHit = [this](std::optional<int> position) { searchHit = position; },
            .visibleSegmentPositions = [this] { return visible; },
            .shiftHeld = [this] { return shift; },
            .showMessage =
                [this](
                    QString text, BookEditingController::MessageKind kind, std::optional<std::chrono::milliseconds>) {
                    messages.append({text, kind});
                },
            .confirm = [this](BookEditingController::ConfirmRequest request) -> QCoro::Task<bool> {
                // The title is recorded whatever the answer is, so a test can check which question
                // was asked even when it is refused.
                confirmTitles.append(request.title);
                co_return confirmAnswer;
            },
            .exitDialog = []() -> QCoro::Task<WordExitAction> { co_return WordExitAction::Cancel; },
            .mediaInsertDialog =
                [this](BookEditingController::TokenResolver) {
                    // Counted as the dialog is requested, so an empty answer queue still shows
                    // that a dialog was opened.
                    ++mediaDialogs;
                    return mediaAnswer();
                },
            .focusEditor = [this] { ++focusRequests; },
            .changed = [] {},
            .context = []() -> QWidget * { return nullptr; },
        };
    }

    // Fills both parallel lists, so position n in segments and in maps means the same segment.
    // Call it before editing; it replaces the earlier content but not the controller's own state.
    void load(std::vector<ordered_json> objects)
    {
        maps = std::move(objects);
        segments.clear();
        for (const ordered_json &map : maps)
            segments.append(Segment::fromJson(map));
        // An object root carries its own copy of the list, which has to match the maps. An array
        // root is left as it is.
        if (root.is_object())
            root["segments"] = maps;
    }

    // Writes the current maps with the real file code and keeps the outcome in saveFailure, so
    // savedDocument() reads what a reader would find on disk.
    QCoro::Task<> saveFile()
    {
        ++saves;
        QCoro::Task<std::optional<QString>> writing = ReaderSegmentsFile::save(directory, root, maps);
        saveFailure = co_await std::move(writing);
    }

    // Takes one result per dialog from the front of the queue. With an empty queue it returns
    // nothing, like a dialog that was closed without a choice.
    QCoro::Task<std::optional<MediaInsertResult>> mediaAnswer()
    {
        std::optional<MediaInsertResult> next;
        if (!mediaResults.empty()) {
            next = mediaResults.front();
            mediaResults.pop_front();
        }
        co_return next;
    }

    // Records the attempt, waits if a delay is set, then fails or returns. Failed attempts are
    // therefore counted in uploads too. The failure fields are read after the wait, and a status
    // takes precedence over a plain exception.
    QCoro::Task<> upload(QString bookId, QStringList images, QString fileName, QByteArray bytes)
    {
        uploads.append({bookId, images, fileName, bytes});
        if (uploadDelay > 0ms)
            co_await clock.delay(uploadDelay);
        if (uploadStatus)
            throw BookContentUploadException(BookContentUploadService::messageForStatus(*uploadStatus));
        if (uploadThrows)
            throw std::runtime_error(*uploadThrows);
    }

    // Reads the file afresh at each call. If it cannot be opened the result is a null document, so
    // a check for an array or a size fails instead of seeing stale data.
    ordered_json savedDocument() const
    {
        QFile file(ReaderSegmentsFile::pathIn(directory));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return ordered_json::parse(file.readAll().toStdString());
    }

    // Compares whole texts, and looks through all messages since the list was last cleared.
    bool shown(const QString &text) const
    {
        return std::any_of(messages.cbegin(), messages.cend(), [&](const EditMessage &m) { return m.text == text; });
    }

    // Runs a task against the fake clock, which the upload delay also uses.
    template<typename T>
    void run(QCoro::Task<T> task)
    {
        runTask(clock, std::move(task));
    }

    FakeClock clock;
    FakeFileDialogs dialogs;
    std::shared_ptr<KvStore> store;
    QTemporaryDir scratch;
    QString directory;
    BookModel book;
    ordered_json root;
    QList<Segment> segments;
    std::vector<ordered_json> maps;
    bool zaze = false;
    bool shift = false;
    bool confirmAnswer = true;
    QList<int> visible;
    QList<EditMessage> messages;
    QStringList confirmTitles;
    std::optional<int> searchHit;
    std::optional<QString> saveFailure;
    std::deque<MediaInsertResult> mediaResults;
    QList<EditUpload> uploads;
    std::optional<int> uploadStatus;
    std::optional<std::string> uploadThrows;
    // At zero, upload() does not suspend for time at all; a positive value keeps a submission open
    // so that a test can act during it.
    std::chrono::milliseconds uploadDelay {0};
    int segmentChanges = 0;
    int saves = 0;
    int searches = 0;
    int mediaDialogs = 0;
    int focusRequests = 0;
    // Declared last, so it is built after the clock, dialogs and store it is given, and destroyed
    // before them and before the state its callbacks reach.
    BookEditingController controller;
};

// Index and position start out equal here. After a deletion the positions close up while the
// indexes stay, so the remaining indexes tell which segments were removed.
std::vector<ordered_json> numberedParagraphs(int count)
{
    std::vector<ordered_json> maps;
    for (int i = 0; i < count; ++i)
        maps.push_back(editParagraph(i, "Сөйлем " + std::to_string(i)));
    return maps;
}

} // namespace

// Each row uses the same four segments: a paragraph, an image, a table and a divider at positions
// 0 to 3. Position 4 is thus the first one outside the list, and the Admin rows show that the role
// does not make tables or dividers editable.
TEST(BookInlineEditing, OpensOnlyForEditorsOnTextSegmentsInsideTheList)
{
    const struct {
        const char *name;
        std::optional<UserModel> user;
        int position;
        bool opens;
    } rows[] = {
        {"noUser", std::nullopt, 0, false},
        {"reader", editUser({u"Reader"_s}), 0, false},
        {"pastTheEnd", editUser({u"Editor"_s}), 4, false},
        {"negative", editUser({u"Editor"_s}), -1, false},
        {"image", editUser({u"Editor"_s}), 1, false},
        {"table", editUser({u"Admin"_s}), 2, false},
        {"divider", editUser({u"Admin"_s}), 3, false},
        {"paragraphForEditor", editUser({u"Editor"_s}), 0, true},
        {"paragraphForAdmin", editUser({u"Admin"_s}), 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EditFixture f(row.user);
        f.load({editParagraph(0, "Мәтін"), {{"type", "image"}, {"index", 1}, {"url", "https://x.kz/a.png"}},
            {{"type", "table"}, {"index", 2}, {"rows", ordered_json::array()}}, {{"type", "divider"}, {"index", 3}}});
        f.controller.startEditingSegment(row.position);
        EXPECT_EQ(f.controller.editingPosition().has_value(), row.opens);
        if (row.opens) {
            EXPECT_EQ(f.controller.editingDraft(), u"Мәтін"_s);
            // Stops 1 ms short of the delay, so the two checks fix it at exactly 50 ms.
            f.clock.advance(49ms);
            EXPECT_EQ(f.focusRequests, 0);
            f.clock.advance(1ms);
            EXPECT_EQ(f.focusRequests, 1); // the field takes the focus 50 ms later
        }
    }
}

// The indexes 7 and 9 differ from the positions 0 and 1, so a mix-up of the two would show.
TEST(BookInlineEditing, SavingRecordsMarksAndOnlyAChangedTextIsAnnounced)
{
    EditFixture f;
    f.load({editParagraph(7, "Бірінші"), editParagraph(9, "Екінші")});

    // Unchanged text, spaces around it: marks and the unsent flag, no "updated" message.
    f.controller.startEditingSegment(0);
    // Trimmed, this draft equals the segment's own text. The edit is still recorded, and only the
    // announcement is left out.
    f.controller.setEditingDraft(u"  Бірінші  "_s);
    f.run(f.controller.saveEditingSegment());
    EXPECT_FALSE(f.controller.editingPosition());
    EXPECT_TRUE(f.controller.hasPendingChanges());
    EXPECT_FALSE(f.shown(u"Сегмент жаңартылды"_s));
    EXPECT_EQ(f.maps[0]["edited_text"], "Бірінші");
    EXPECT_EQ(f.maps[0]["edited_by"], "u1");
    // Local time with milliseconds, no zone.
    EXPECT_TRUE(QString::fromStdString(f.maps[0]["edited_at"].get<std::string>())
                    .contains(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s)));

    // Only spaces: refused, the editor keeps its text.
    f.controller.startEditingSegment(1);
    f.controller.setEditingDraft(u"   "_s);
    f.run(f.controller.saveEditingSegment());
    EXPECT_TRUE(f.shown(u"Мәтін бос болмауы керек"_s));
    EXPECT_EQ(f.controller.editingPosition(), 1);
    EXPECT_EQ(f.controller.editingDraft(), u"   "_s);

    f.controller.setEditingDraft(u"Жаңа мәтін"_s);
    f.run(f.controller.saveEditingSegment());
    EXPECT_TRUE(f.shown(u"Сегмент жаңартылды"_s));
    EXPECT_EQ(f.segments[1].editedText(), u"Жаңа мәтін"_s);
    // The file holds the edit; the segment's own text and index never change.
    const ordered_json saved = f.savedDocument();
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved[1]["text"], "Екінші");
    EXPECT_EQ(saved[1]["index"], 9);
    EXPECT_EQ(saved[1]["edited_text"], "Жаңа мәтін");
    // Two edits were saved, so the reader must have been told to redraw at least twice.
    EXPECT_GE(f.segmentChanges, 2);
}

TEST(BookInlineEditing, TheEditorIsNamedByIdThenNameThenEmail)
{
    const struct {
        const char *name;
        UserModel user;
        const char *recorded;
    } rows[] = {
        {"emailOnly",
            [] {
                // Clears the default id and sets no name, which leaves the email as the only thing
                // to record.
                UserModel user = editUser({u"Editor"_s}, std::nullopt);
                user.email = u"a@b.kz"_s;
                return user;
            }(),
            "a@b.kz"},
        {"nothingKnown", editUser({u"Editor"_s}, std::nullopt), "unknown"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EditFixture f(row.user);
        f.load({editParagraph(0, "Мәтін")});
        // Applies the text without an open editor. The mark has to appear in both the JSON object
        // and the parsed segment, since the two are kept in step.
        f.controller.applyEditedTextToSegment(0, u"Түзетілген"_s);
        EXPECT_EQ(f.maps[0]["edited_by"], row.recorded);
        EXPECT_EQ(f.segments[0].editedBy(), QString::fromUtf8(row.recorded));
    }
}

// Starts with indexes 0 to 4 and the editor on 3. Removing position 1 leaves 0, 2, 3, 4, so the
// edited segment is now at position 2; removing that one leaves 0, 2, 4.
TEST(BookInlineEditing, DeletingFollowsTheOpenEditor)
{
    EditFixture f;
    f.load(numberedParagraphs(5));
    f.controller.startEditingSegment(3);
    f.run(f.controller.deleteSegment(1)); // above: the editor moves up with its segment
    EXPECT_EQ(f.controller.editingPosition(), 2);
    EXPECT_EQ(f.segments.size(), 4);
    EXPECT_EQ(f.maps.size(), 4u);
    EXPECT_EQ(f.confirmTitles, QStringList {u"Сегментті өшіру"_s});

    f.run(f.controller.deleteSegment(2)); // the edited one: the editor closes
    EXPECT_FALSE(f.controller.editingPosition());
    // Position 2 now holds index 4, which proves that the edited segment was removed and not a
    // neighbour.
    EXPECT_EQ(f.maps[2]["index"], 4);

    // A refused confirmation must leave both the list in memory and the saved file at three
    // segments.
    f.confirmAnswer = false;
    f.run(f.controller.deleteSegment(0));
    EXPECT_EQ(f.segments.size(), 3);
    EXPECT_EQ(f.savedDocument().size(), 3u);
}

TEST(BookBulkDelete, PreselectsTheFirstFiftyVisibleSegmentsAfterTheFrame)
{
    EditFixture f;
    f.load(numberedParagraphs(80));
    // Sixty positions are visible, 10 to 69, ten more than the limit. The first fifty end at 59,
    // so 60 is the first one left out.
    for (int i = 10; i < 70; ++i)
        f.visible.append(i);
    // An editor is opened first to show that entering the mode closes it.
    f.controller.startEditingSegment(2);
    f.controller.enterBulkDeleteMode();
    EXPECT_TRUE(f.controller.isBulkDeleteMode());
    EXPECT_FALSE(f.controller.editingPosition());
    EXPECT_TRUE(f.controller.bulkSelection().isEmpty());
    // The preselection waits for a clock turn, which is why the selection is still empty just
    // above.
    f.clock.advance(0ms);
    EXPECT_EQ(f.controller.bulkSelection().size(), 50);
    EXPECT_TRUE(f.controller.isBulkSelected(10));
    EXPECT_TRUE(f.controller.isBulkSelected(59));
    EXPECT_FALSE(f.controller.isBulkSelected(60));
}

// Each toggle moves the anchor to the position it touched, and with shift held the new state is
// applied to the whole range between anchor and position, in either direction.
TEST(BookBulkDelete, ShiftExtendsFromTheAnchor)
{
    EditFixture f;
    f.load(numberedParagraphs(12));
    f.controller.enterBulkDeleteMode();
    f.clock.advance(0ms); // nothing visible: nothing preselected

    f.shift = true;
    f.controller.toggleBulkSelection(7, true); // no anchor yet: only 7
    EXPECT_EQ(f.controller.bulkSelection(), QSet<int>({7}));

    f.shift = false;
    // Without shift only position 3 changes, and it becomes the anchor. The next toggle at 7
    // therefore covers 3 to 7.
    f.controller.toggleBulkSelection(3, true);
    f.shift = true;
    f.controller.toggleBulkSelection(7, true);
    EXPECT_EQ(f.controller.bulkSelection(), QSet<int>({3, 4, 5, 6, 7}));
    f.controller.toggleBulkSelection(3, false); // anchor 7 to 3, cleared
    EXPECT_TRUE(f.controller.bulkSelection().isEmpty());
    // The anchor is the position last toggled, even when that toggle cleared it.
    EXPECT_EQ(f.controller.bulkSelectionAnchor(), 3);
}

TEST(BookBulkDelete, DeletesExactlyTheSelectedPositions)
{
    EditFixture f;
    f.load(numberedParagraphs(12));
    f.run(f.controller.confirmBulkDelete()); // outside the mode: nothing
    f.controller.enterBulkDeleteMode();
    f.clock.advance(0ms);
    // In the mode but with nothing selected, the user gets a message, no question is needed and
    // the mode stays on.
    f.run(f.controller.confirmBulkDelete());
    EXPECT_TRUE(f.shown(u"Өшіру үшін сегмент таңдаңыз"_s));
    EXPECT_TRUE(f.controller.isBulkDeleteMode());

    // Chosen out of order on purpose. Removing 2 first moves the later segments down by one, so a
    // plain removal at 5 would then take index 6; the expected list below rules that out.
    for (int position : {9, 2, 5})
        f.controller.toggleBulkSelection(position, true);
    f.run(f.controller.confirmBulkDelete());
    EXPECT_EQ(f.confirmTitles.last(), u"Көп мөлшерде өшіру"_s);
    EXPECT_FALSE(f.controller.isBulkDeleteMode());
    std::vector<qint64> left;
    for (const ordered_json &map : f.savedDocument())
        left.push_back(map["index"].get<qint64>());
    EXPECT_EQ(left, (std::vector<qint64> {0, 1, 3, 4, 6, 7, 8, 10, 11}));
    EXPECT_EQ(f.segments.size(), 9);
    EXPECT_TRUE(f.controller.hasPendingChanges());
}

// Query and replacement are plain text. The spaces around the query are dropped and case is
// ignored, so all three spellings of the word in the first segment are replaced, each with the
// replacement exactly as typed.
TEST(BookReplace, ReplacesEveryCaseLiterallyAndNamesWhyNothingWasFound)
{
    EditFixture f;
    f.load({editParagraph(0, "Алма, АЛМА және алма"), editParagraph(1, "Бағасы $5")});
    f.controller.setReplaceText(u"алма"_s);
    f.run(f.controller.replaceSearchResult({0, u" АлМа "_s, u"Алма, АЛМА және алма"_s, {}, false}));
    EXPECT_EQ(f.segments[0].editedText(), u"алма, алма және алма"_s);
    EXPECT_EQ(f.searchHit, 0);
    EXPECT_EQ(f.searches, 1);
    EXPECT_TRUE(f.shown(u"Жолдағы мәтін ауыстырылды"_s));

    // In C++ this is the text $1\0. Both it and the query $5 have a meaning in regular
    // expressions, so the test shows that neither is interpreted.
    f.controller.setReplaceText(u"$1\\0"_s);
    f.run(f.controller.replaceSearchResult({1, u"$5"_s, u"Бағасы $5"_s, {}, false}));
    EXPECT_EQ(f.segments[1].editedText(), u"Бағасы $1\\0"_s);

    // Three reasons for finding nothing, each with its own message: a match only in the displayed
    // zaze script, no match in the line, and a blank query.
    const struct {
        const char *name;
        bool zaze;
        bool matchedInDisplay;
        QString query;
        QString message;
    } rows[] = {
        {"foundOnlyInZaze", true, true, u"ﺍﻟﻤﺎ"_s, u"Replace үшін қалыпты жазуда іздеңіз"_s},
        {"notThere", false, false, u"шие"_s, u"Бұл жолда ауыстыратын мәтін табылмады"_s},
        {"blankQuery", false, false, u"  "_s, u"Алдымен іздеу сөзін енгізіңіз"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        f.zaze = row.zaze;
        // Cleared for each row, so the count of one also shows that no second message is added.
        f.messages.clear();
        f.run(f.controller.replaceSearchResult({0, row.query, u"Алма"_s, {}, row.matchedInDisplay}));
        ASSERT_EQ(f.messages.size(), 1);
        EXPECT_EQ(f.messages[0].text, row.message);
    }
}

// The replacement works on the segment's own text, not on the open draft: "Қар жауды" becomes
// "Қала жауды" and the draft about rain is dropped.
TEST(BookReplace, ReplacingInTheEditedSegmentClosesItsEditorUnsaved)
{
    EditFixture f;
    f.load({editParagraph(0, "Қар жауды")});
    f.controller.startEditingSegment(0);
    f.controller.setEditingDraft(u"Жаңбыр жауды"_s);
    f.controller.setReplaceText(u"Қала"_s);
    f.run(f.controller.replaceSearchResult({0, u"қар"_s, u"Қар жауды"_s, {}, false}));
    EXPECT_FALSE(f.controller.editingPosition());
    EXPECT_EQ(f.segments[0].editedText(), u"Қала жауды"_s);
}

// Taps at 0, 700 and 1400 ms open the dialog. With the third at 1500 ms the count starts again at
// that tap, so it takes two more. A user who may not edit never gets it, however many taps are
// made.
TEST(BookMediaInsert, ThreeTapsWithinTheWindowOpenOneDialog)
{
    {
        EditFixture f;
        f.load(numberedParagraphs(2));
        EXPECT_FALSE(f.controller.registerTapForMediaDialog());
        f.clock.advance(700ms);
        EXPECT_FALSE(f.controller.registerTapForMediaDialog());
        f.clock.advance(700ms);
        EXPECT_TRUE(f.controller.registerTapForMediaDialog());
        // The tap only reports that a dialog is due; the count is read after giving the clock a
        // turn.
        f.clock.advance(0ms);
        EXPECT_EQ(f.mediaDialogs, 1);
    }
    {
        EditFixture f;
        f.load(numberedParagraphs(2));
        f.controller.registerTapForMediaDialog();
        f.clock.advance(700ms);
        f.controller.registerTapForMediaDialog();
        f.clock.advance(800ms);
        EXPECT_FALSE(f.controller.registerTapForMediaDialog()); // the count restarts here
        EXPECT_FALSE(f.controller.registerTapForMediaDialog());
        EXPECT_TRUE(f.controller.registerTapForMediaDialog());
    }
    {
        EditFixture f(editUser({u"Reader"_s}));
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(f.controller.registerTapForMediaDialog());
        f.clock.advance(0ms);
        EXPECT_EQ(f.mediaDialogs, 0);
    }
}

// The largest index, 41, is deliberately not on the last segment. A new video therefore gets 42,
// which neither the last index plus one, 6, nor the list's size would give.
TEST(BookMediaInsert, ThumbnailsGoFirstAndReplaceEachOtherOthersFollowTheLargestIndex)
{
    EditFixture f;
    f.load({editParagraph(0, "Бас"), editParagraph(41, "Соңғы"), editParagraph(5, "Ортасы")});
    MediaInsertResult thumbnail;
    thumbnail.url = u"https://cdn.kz/t1.jpg"_s;
    f.mediaResults.push_back(thumbnail);
    f.run(f.controller.openMediaInsertDialogAsync());
    ASSERT_EQ(f.segments.size(), 4);
    // One below the smallest index, 0, so the thumbnail sorts in front without renumbering the
    // others.
    EXPECT_EQ(f.maps[0]["index"], -1);
    EXPECT_EQ(f.maps[0]["type"], "image [!THUMBNAIL]");
    EXPECT_TRUE(f.segments[0].hasTag(u"THUMBNAIL"_s));
    EXPECT_TRUE(f.shown(u"Медиа қосылды. Төмендегі \"Тапсыру\" батырмасын басыңыз"_s));

    // A second thumbnail takes the place of the first: the count stays at four and the index at -1
    // instead of moving on to -2.
    thumbnail.url = u"https://cdn.kz/t2.jpg"_s;
    f.run(f.controller.insertMediaSegment(thumbnail));
    ASSERT_EQ(f.segments.size(), 4);
    EXPECT_EQ(f.maps[0]["url"], "https://cdn.kz/t2.jpg");
    EXPECT_EQ(f.maps[0]["index"], -1);

    MediaInsertResult video;
    video.type = MediaInsertType::Video;
    video.url = u"https://cdn.kz/v.mp4"_s;
    // The id is trimmed before it is stored, while a link with only spaces and a file name that
    // was never set leave their keys out of the object.
    video.mediaId = u" m-9 "_s;
    video.youtubeUrl = u"  "_s;
    f.run(f.controller.insertMediaSegment(video));
    // Bound after the insertion, because growing the vector can invalidate references to its
    // elements.
    const ordered_json &added = f.maps.back();
    EXPECT_EQ(added["index"], 42);
    EXPECT_EQ(added["mediaFileId"], "m-9");
    EXPECT_FALSE(added.contains("youtubeUrl"));
    EXPECT_FALSE(added.contains("fileName"));
    EXPECT_EQ(f.savedDocument().back()["type"], "video");
}

// A fraction, a numeric text, an unreadable text and a negative number in one list. The largest is
// 12, so the next index is 13; the smallest is -4, so the front one is -5. With no index at all
// the next one is the fallback passed in, 7, and the front one is 0.
TEST(BookMediaInsert, IndexesAreReadFromNumbersAndTexts)
{
    const std::vector<ordered_json> maps {{{"index", 3.9}}, {{"index", "12"}}, {{"index", "x"}}, {{"index", -4}}};
    EXPECT_EQ(BookEditingController::resolveNextSegmentIndex(maps, 4), 13);
    EXPECT_EQ(BookEditingController::resolveFrontThumbnailIndex(maps), -5);
    EXPECT_EQ(BookEditingController::resolveNextSegmentIndex({{{"type", "image"}}}, 7), 7);
    EXPECT_EQ(BookEditingController::resolveFrontThumbnailIndex({{{"type", "image"}}}), 0);
}

// The last part of the picture's address, cover.png, names the file in the book's images folder.
// That file is overwritten, so the address in the document can stay as it is.
TEST(BookPictureReplacement, CopiesOverThePictureFileAndKeepsTheAddress)
{
    EditFixture f;
    f.load({{{"type", "image"}, {"index", 0}, {"url", "https://cdn.kz/books/b/cover.png"}}});
    QDir().mkpath(f.directory + u"/images"_s);
    const QString target = f.directory + u"/images/cover.png"_s;
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString chosen = f.scratch.path() + u"/new.png"_s;
    QFile picked(chosen);
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write("new picture");
    // Closing writes the buffered bytes out before the controller copies the file.
    picked.close();

    // The chosen position is cleared after a successful replacement, but kept after a failed one
    // so that the user can try again.
    f.controller.toggleImageEditMode(0);
    f.dialogs.answers.push_back({chosen});
    f.run(f.controller.replaceImageForSegment(0));
    QFile result(target);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "new picture");
    EXPECT_EQ(f.controller.changedImagePaths(), QStringList {target});
    EXPECT_FALSE(f.controller.imageEditPosition());
    EXPECT_EQ(f.maps[0]["url"], "https://cdn.kz/books/b/cover.png");
    EXPECT_EQ(f.maps[0]["image_updated_by"], "u1");
    EXPECT_TRUE(f.controller.hasPendingChanges());

    // A copy that cannot be made keeps the old picture and changes nothing.
    f.controller.toggleImageEditMode(0);
    // Names a file that was never created, so the copy has to fail.
    f.dialogs.answers.push_back({f.scratch.path() + u"/missing.png"_s});
    f.run(f.controller.replaceImageForSegment(0));
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_TRUE(f.messages.last().text.startsWith(u"Сақтау қатесі: "_s));
    EXPECT_EQ(f.controller.imageEditPosition(), 0);
    // Reopened so that the read starts at the beginning again and shows the file as it is after
    // the failed copy.
    result.close();
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "new picture");
}

// A document that was a list is saved as a list, and one that was an object keeps its other keys
// around the replaced segments.
TEST(BookSegmentsSave, KeepsTheDocumentsShapeAndRecreatesItsFolder)
{
    {
        EditFixture f;
        f.load(numberedParagraphs(2));
        // Removes the folder the fixture made, so the save has to create it again before it can
        // write.
        QDir(f.directory + u"/segments"_s).removeRecursively();
        f.run(f.controller.deleteSegment(0));
        const ordered_json saved = f.savedDocument();
        ASSERT_TRUE(saved.is_array());
        EXPECT_EQ(saved.size(), 1u);
    }
    {
        EditFixture f(editUser({u"Editor"_s}), ordered_json::parse(R"({"title":"Кітап","segments":[],"version":3})"));
        f.load(numberedParagraphs(2));
        f.run(f.controller.deleteSegment(1));
        const ordered_json saved = f.savedDocument();
        std::vector<std::string> keys;
        // The order of the keys is compared, not just their presence; ordered_json keeps them as
        // they were read.
        for (const auto &[key, value] : saved.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string> {"title", "segments", "version"}));
        EXPECT_EQ(saved["segments"].size(), 1u);
        // The bytes prepared for an upload have to match what the file encoder produces from the
        // same root and maps.
        EXPECT_EQ(f.controller.buildSegmentsJsonBytes(), ReaderSegmentsFile::encode(f.root, f.maps));
    }
}

// Only pictures that exist and lie inside the book's images folder are sent, the file name comes
// from the end of the book's segments path, and a second press during the upload adds nothing.
TEST(BookSubmit, SendsTheDocumentAndTheExistingChangedPicturesOnce)
{
    EditFixture f(editUser({u"Admin"_s}));
    f.load(numberedParagraphs(3));
    f.book.bookSegmentsPath = u"/uploads/books/b1/segments_v2.json"_s;
    f.controller.applyEditedTextToSegment(0, u"Түзету"_s);
    f.controller.markChangesPending();
    // One picture replaced and still there, one replaced and gone since; and two names in the stored list that lead
    // out of the book's images folder, straight or through "..".
    QDir().mkpath(f.directory + u"/images"_s);
    const QString kept = f.directory + u"/images/kept.png"_s;
    // This file really exists, so a check for existence alone would let it through; it must be
    // left out because of where it lies.
    const QString outside = f.scratch.path() + u"/secret.png"_s;
    for (const QString &path : {kept, outside}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    // The last entry climbs from images through book-1 and books to the scratch folder, so it
    // names the same existing secret.png by a path that begins inside the book.
    f.run(f.store->setStringList(BookEditingController::imagesKey(u"book-1"_s),
        {kept, f.directory + u"/images/gone.png"_s, outside, f.directory + u"/images/../../../secret.png"_s}));
    // Attached again so that the controller reads the list just written to the store.
    f.controller.attach(f.reader());

    f.uploadDelay = 100ms;
    // Started but not finished: the upload is waiting for its 100 ms, which keeps the submission
    // open for the second press.
    QCoro::Task<> first = f.controller.submitChanges();
    EXPECT_TRUE(f.controller.isSubmitting());
    f.run(f.controller.submitChanges()); // a second press while the first runs
    f.run(std::move(first));
    ASSERT_EQ(f.uploads.size(), 1);
    EXPECT_EQ(f.uploads[0].bookId, u"book-1"_s);
    EXPECT_EQ(f.uploads[0].fileName, u"segments_v2.json"_s);
    EXPECT_EQ(f.uploads[0].images, QStringList {kept});
    EXPECT_EQ(f.uploads[0].bytes, ReaderSegmentsFile::encode(f.root, f.maps));
    EXPECT_FALSE(f.controller.hasPendingChanges());
    EXPECT_FALSE(f.controller.isSubmitting());
    EXPECT_TRUE(f.controller.changedImagePaths().isEmpty());
    EXPECT_TRUE(f.shown(u"Өзгерістер жіберілді"_s));
    // The stored flag must be gone as well, or the next opening of the book would offer to submit
    // again.
    EXPECT_FALSE(f.store->getBool(BookEditingController::pendingKey(u"book-1"_s)).value_or(false));
}

// After a refusal the flag and the list of pictures stay, so the next press sends the same picture
// again without any new edit.
TEST(BookSubmit, ARefusalKeepsEverythingForARetry)
{
    EditFixture f(editUser({u"Editor"_s}));
    f.load(numberedParagraphs(2));
    QDir().mkpath(f.directory + u"/images"_s);
    const QString picture = f.directory + u"/images/p.png"_s;
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    f.run(f.store->setStringList(BookEditingController::imagesKey(u"book-1"_s), {picture}));
    f.run(f.store->setBool(BookEditingController::pendingKey(u"book-1"_s), true));
    f.controller.attach(f.reader());

    // Makes the upload fail with the message the service gives for this status; that text is shown
    // after the common prefix.
    f.uploadStatus = 403;
    f.run(f.controller.submitChanges());
    EXPECT_TRUE(f.shown(u"Тапсыру кезінде қателік: Кітап мазмұнын өзгертуге әкімші рұқсаты қажет."_s));
    EXPECT_TRUE(f.controller.hasPendingChanges());
    EXPECT_FALSE(f.controller.isSubmitting());

    f.uploadStatus.reset();
    f.run(f.controller.submitChanges());
    // The refused attempt was recorded too, so the retry is the second entry.
    ASSERT_EQ(f.uploads.size(), 2);
    EXPECT_EQ(f.uploads[1].images, QStringList {picture});
    // This book has no segments path to take a name from, so the default file name is used.
    EXPECT_EQ(f.uploads[1].fileName, u"book_segments.json"_s);
}

TEST(BookSubmit, ATransportFailureReadsInKazakhWithoutTheHost)
{
    EditFixture f(editUser({u"Editor"_s}));
    f.load(numberedParagraphs(2));
    f.controller.markChangesPending();
    // A plain exception, unlike the status failure above. Its text holds a host and an address,
    // and the single message shown must contain neither.
    f.uploadThrows = "Connection refused by api.zelmora-host.kz:8443 (https://api.zelmora-host.kz/api/Books)";
    f.run(f.controller.submitChanges());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(
        f.messages[0].text, u"Тапсыру кезінде қателік: Кітап өзгерістерін жіберу мүмкін болмады. Қайталап көріңіз."_s);
    EXPECT_TRUE(f.controller.hasPendingChanges());
}

TEST(BookSubmit, TheUnsentFlagOutlivesTheReaderAndAnEditDuringTheUpload)
{
    // Shared by both fixtures below. Only what was stored carries over, since each has its own
    // controller, folder and segments.
    auto store = std::make_shared<MemoryStore>();
    {
        EditFixture f(editUser({u"Editor"_s}), {}, store);
        f.load(numberedParagraphs(3));
        f.run(f.controller.deleteSegment(0));
        f.clock.advance(0ms); // the flag is stored without waiting
        // "Leave without saving": the reader closes with the edit unsent.
    }
    {
        EditFixture f(editUser({u"Editor"_s}), {}, store);
        // Loading changes nothing by itself, so the pending flag checked next can only come from
        // the store.
        f.load(numberedParagraphs(2));
        EXPECT_TRUE(f.controller.hasPendingChanges()); // the submit button is back

        f.uploadDelay = 100ms;
        QCoro::Task<> submitting = f.controller.submitChanges();
        f.run(f.controller.deleteSegment(0)); // made while the upload runs, not in it
        // Makes sure the upload really was still open when the deletion was made; otherwise the
        // last check would prove nothing.
        ASSERT_TRUE(f.controller.isSubmitting());
        f.run(std::move(submitting));
        EXPECT_EQ(f.uploads.size(), 1);
        // The upload succeeded, but it was started before the deletion, so finishing it must not
        // clear the flag for the newer edit.
        EXPECT_TRUE(f.controller.hasPendingChanges());
    }
}
