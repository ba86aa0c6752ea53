/*
 * Checks the article editor's own rules on a fake clock, with services and dialogs replaced by
 * lambdas that answer from fixture fields and record what they were given. A test sets those
 * fields, changes the form through setters, paste() or a dialog, runs the editor's coroutine with
 * runTask, and reads back messages, content and preview. Time moves only when the clock is driven,
 * which lets the preview debounce and a slow submission be stopped midway. The remaining tests
 * cover the title tag, signing in, book cards and inline edits, where the content text and the
 * preview must stay in step.
 */
#include "app/controllers/articles/article_editor_state.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_editor_state_test {
namespace {

template<typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// A finished task for callbacks without a result; the co_return is what makes the function a
// coroutine.
QCoro::Task<> done()
{
    co_return;
}

// The co_return after the throw is never reached, but it makes this a coroutine. That way the
// error is stored in the task and surfaces where the editor awaits it, not at the call.
QCoro::Task<QList<BookModel>> failingBooks()
{
    throw UserError(u"Сервер жауап бермеді"_s);
    co_return {};
}

// Succeeds without a model once the clock has moved on by wait. The clock is held by reference and
// must outlive the task.
QCoro::Task<std::optional<ArticleModel>> createdAfter(Clock &clock, std::chrono::milliseconds wait)
{
    co_await clock.delay(wait);
    co_return std::nullopt;
}

BookModel book(const QString &id, const QString &title)
{
    return BookModel {.id = id, .title = title};
}

// The editor over scripted services and dialogs that record what they were asked.
class ArticleEditorStateTest : public testing::Test {
protected:
    ArticleEditorState::Services services()
    {
        ArticleEditorState::Services s;
        // The same field answers both token callbacks, so nullopt means signed out by either
        // route.
        s.getAuthToken = [this] { return ready(token); };
        s.readStoredToken = [this] { return ready(token); };
        s.clearStoredSignIn = [] { return done(); };
        s.createArticle = [this](QString title, QString content, QString thumbnail, QString) {
            sent.append({title, content, thumbnail});
            return ready(std::optional<ArticleModel>());
        };
        s.getBooks = [this] { return booksFail ? failingBooks() : ready(books); };
        s.getStoredBook = [this](QString id) {
            return ready(stored.contains(id) ? std::optional(stored.value(id)) : std::nullopt);
        };
        s.checkBookDownloaded = [this](QString id) { return ready(filesOnDisk.contains(id)); };
        s.primaryBaseUrl = u"https://api.zelmora.test"_s;
        return s;
    }

    ArticleEditorState::Ui ui()
    {
        ArticleEditorState::Ui u;
        u.notify = [this](QString message, ArticleEditorState::MessageLength) { messages << message; };
        u.openSignIn = [this] {
            ++signIns;
            return ready(std::optional<bool>(false));
        };
        u.askContent = [this](QString) { return ready(dialogAnswer); };
        u.clipboardText = [this] { return clipboard; };
        u.pickBook = [this](QList<BookModel> offered) {
            offeredBooks = offered;
            // Always picks the first book offered; an empty offer gives nullopt, as if nothing had
            // been chosen.
            return ready(offered.isEmpty() ? std::nullopt : std::optional(offered.first()));
        };
        u.openReader = [this](BookModel opened) {
            readerBooks << opened;
            return done();
        };
        u.openDownload = [this](BookModel opened) {
            downloadBooks << opened;
            return done();
        };
        return u;
    }

    void paste(const QString &text)
    {
        clipboard = text;
        editor.pasteFromClipboard();
    }

    // Fits only content that is JSON already: parse throws on [!TAG] markup, so call it after an
    // action that has rewritten the content.
    ordered_json content() const { return ordered_json::parse(editor.contentText().toStdString()); }

    struct Sent {
        QString title;
        QString content;
        QString thumbnail;
    };

    FakeClock clock;
    std::optional<QString> token;
    std::optional<QString> dialogAnswer;
    QString clipboard;
    QList<BookModel> books;
    bool booksFail = false;
    QMap<QString, BookModel> stored;
    QSet<QString> filesOnDisk;
    QStringList messages;
    int signIns = 0;
    QList<Sent> sent;
    QList<BookModel> offeredBooks;
    QList<BookModel> readerBooks;
    QList<BookModel> downloadBooks;
    // Stays the last member because its initializer binds clock and its callbacks use the fields
    // above: they are built before the editor and destroyed after it.
    ArticleEditorState editor {clock, services(), ui()};
};

// Pastes and dialog results refresh the preview within the call, while setContentText waits until
// the text has been left alone for 300 ms.
TEST_F(ArticleEditorStateTest, OwnWritesRefreshAtOnceAndOutsideWritesWaitForTheDebounce)
{
    paste(u"[!P] Бірінші"_s);
    EXPECT_EQ(editor.preview(), ArticleEditorState::Preview::Segments);
    EXPECT_FALSE(editor.isPreviewRefreshPending());
    ASSERT_EQ(editor.segments().size(), 1);

    editor.setContentText(u"[!P] Бір\n[!P] Екі"_s);
    EXPECT_TRUE(editor.isPreviewRefreshPending());
    // Counted from the first change, the second comes at 299 ms and moves the refresh to 599 ms.
    // The preview still shows one segment at 598 ms and jumps to three at 599 ms, so the
    // two-segment text never gets there.
    clock.advance(299ms);
    EXPECT_EQ(editor.segments().size(), 1);
    editor.setContentText(u"[!P] Бір\n[!P] Екі\n[!P] Үш"_s); // a newer change restarts the wait
    clock.advance(299ms);
    EXPECT_EQ(editor.segments().size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(editor.segments().size(), 3);

    // An engaged optional with an empty string, not nullopt: the dialog was accepted with no text,
    // which clears the content.
    dialogAnswer = QString();
    runTask(clock, editor.openContentInputDialog());
    EXPECT_EQ(editor.preview(), ArticleEditorState::Preview::NoContent);

    // A tag that is opened and never closed: the preview must give a reason, not just turn empty.
    paste(u"[!"_s);
    EXPECT_EQ(editor.preview(), ArticleEditorState::Preview::ParseError);
    EXPECT_FALSE(editor.previewError().value_or(QString()).isEmpty());
}

// With an empty title field the tag and its line break leave the content; with a title already
// typed, the pasted text stays whole, tag included.
TEST_F(ArticleEditorStateTest, PastedTitleMovesIntoAnEmptyTitleFieldOnly)
{
    paste(u"[title]Менің мақалам[/title]\n[!P] Мәтін"_s);
    EXPECT_EQ(editor.title(), u"Менің мақалам"_s);
    EXPECT_EQ(editor.contentText(), u"[!P] Мәтін"_s);

    editor.setTitle(u"Өз тақырыбым"_s);
    paste(u"[title]Басқа[/title] [!P] Мәтін"_s);
    EXPECT_EQ(editor.title(), u"Өз тақырыбым"_s);
    EXPECT_EQ(editor.contentText(), u"[title]Басқа[/title] [!P] Мәтін"_s);

    paste(u"   "_s);
    EXPECT_EQ(messages.last(), u"Жапсыратын мәтін табылмады"_s);
}

// With no token, start() stays quiet, and submitting gives one message without opening the sign-in
// dialog. The typed title survives and nothing reaches createArticle.
TEST_F(ArticleEditorStateTest, SignedOutOpeningIsSilentAndTheFirstActionAsksToSignIn)
{
    runTask(clock, editor.start());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(signIns, 0);

    editor.setTitle(u"Тақырып"_s);
    paste(u"[!P] Мәтін"_s);
    runTask(clock, editor.submitArticle());
    EXPECT_EQ(messages, QStringList {u"Жүйеге кіріңіз"_s});
    EXPECT_EQ(signIns, 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(editor.isSending());
    EXPECT_EQ(editor.title(), u"Тақырып"_s);
}

TEST_F(ArticleEditorStateTest, SubmissionLogsTheTokensLengthNeverTheToken)
{
    token = u"secret-token-123"_s;
    editor.setTitle(u"Тақырып"_s);
    paste(u"[!P] Мәтін"_s);
    // Capturing starts after the form is filled, so the log holds the submission's output and not
    // the paste's.
    CapturedDebugOutput log;
    runTask(clock, editor.submitArticle());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(log.linesContaining(u"secret-token"_s).isEmpty());
    // The scripted token has 16 characters. Requiring this line also keeps the check above
    // meaningful, since an empty log would pass it too.
    EXPECT_EQ(log.linesContaining(u"ArticleEditor: _submitArticle token acquired: length=16"_s).size(), 1);
    EXPECT_EQ(messages.last(), u"Мақала жолданды"_s);
    EXPECT_EQ(editor.preview(), ArticleEditorState::Preview::NoContent);
}

// Destroys the editor while its coroutine is suspended in createArticle, then lets that coroutine
// finish. After the wait it must not touch the dead editor or report success through the fixture's
// callbacks.
TEST_F(ArticleEditorStateTest, ClosingWhileASubmissionWaitsShowsNothingMore)
{
    token = u"t"_s;
    ArticleEditorState::Services slow = services();
    slow.createArticle = [this](QString, QString, QString, QString) { return createdAfter(clock, 5s); };
    // Created with new so that the test can delete it at a chosen moment; the fixture's own editor
    // plays no part here.
    auto *closing = new ArticleEditorState(clock, std::move(slow), ui());
    closing->setTitle(u"Тақырып"_s);
    clipboard = u"[!P] Мәтін"_s;
    closing->pasteFromClipboard();
    // QCoro starts a task at the call, so the submission is already inside the 5 s wait when the
    // clock moves 1 s.
    QCoro::Task<> sending = closing->submitArticle();
    clock.advance(1s);
    EXPECT_TRUE(closing->isSending());
    delete closing;
    // Carries the clock past the remaining 4 s, so the rest of the coroutine runs with the editor
    // gone.
    runTask(clock, std::move(sending));
    EXPECT_TRUE(messages.isEmpty());
}

// Adds the same book to four shapes of content. The new index follows the highest one present: a
// lone paragraph with index 2 gives the card 3, not the list length of 1. A list under data is
// left as it is, and the card starts a top-level segments list at 0, which is then all the preview
// shows.
TEST_F(ArticleEditorStateTest, BookCardLandsInTheContentsSegmentList)
{
    const struct {
        const char *name;
        QString content;
        const char *expected;
        qsizetype previewSegments;
    } rows[] = {
        {"empty", QString(), R"({"segments":[CARD0]})", 1},
        {"bareList", uR"([{"type":"paragraph","index":2,"text":"а"}])"_s,
            R"([{"type":"paragraph","index":2,"text":"а"},CARD3])", 2},
        {"markup", u"[!P] Мәтін"_s, nullptr, 2},
        {"segmentsUnderData", uR"({"data":{"segments":[{"type":"paragraph","text":"а"}]}})"_s,
            R"({"data":{"segments":[{"type":"paragraph","text":"а"}]},"segments":[CARD0]})", 1},
    };
    const auto card = [](int index) {
        return u"{\"type\":\"book_card\",\"index\":%1,\"book\":{\"id\":\"b1\",\"title\":\"Абай жолы\"},"
               "\"bookId\":\"b1\",\"bookTitle\":\"Абай жолы\"}"_s.arg(index);
    };
    books = {book(u"b1"_s, u"Абай жолы"_s)};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        editor.setTitle(u"Т"_s); // keeps the content as pasted
        // Empty content cannot come from a paste, which refuses blank text. It goes through the
        // setter, and the 300 ms let the debounced refresh finish before the card is added.
        if (row.content.isEmpty()) {
            editor.setContentText(QString());
            clock.advance(300ms);
        } else {
            paste(row.content);
        }
        runTask(clock, editor.addBookCardSegment());
        EXPECT_EQ(messages, QStringList {u"Кітап card қосылды: Абай жолы"_s});
        // The rewritten content is indented by two spaces, whether its root is an object or a bare
        // list.
        EXPECT_TRUE(editor.contentText().startsWith(u"{\n  \""_s) || editor.contentText().startsWith(u"[\n  {"_s));
        if (row.expected) {
            const QString expected = QString::fromUtf8(row.expected).replace(u"CARD0"_s, card(0)).replace(u"CARD3"_s, card(3));
            // ordered_json keeps keys in insertion order, so this also checks the order in which
            // the card's fields are written.
            EXPECT_EQ(content(), ordered_json::parse(expected.toStdString()));
        } else {
            // For markup just the count and the types are checked, as the paragraph's JSON is the
            // parser's choice.
            const ordered_json segments = content()["segments"];
            ASSERT_EQ(segments.size(), 2u);
            EXPECT_TRUE(segments[0]["type"].get<std::string>().starts_with("paragraph"));
            EXPECT_EQ(segments[1]["type"], "book_card");
        }
        EXPECT_FALSE(editor.isPreviewRefreshPending());
        EXPECT_EQ(editor.segments().size(), row.previewSegments);
        EXPECT_TRUE(editor.segments().last().isBookCard());
    }
}

// Three ways to fail: no books at all, a list that cannot be loaded, and content that cannot be
// parsed, so there is no list to add to.
TEST_F(ArticleEditorStateTest, BookCardFailuresLeaveTheContentAsItWas)
{
    runTask(clock, editor.addBookCardSegment());
    EXPECT_EQ(messages.last(), u"Қосатын кітап табылмады"_s);

    booksFail = true;
    runTask(clock, editor.addBookCardSegment());
    EXPECT_EQ(messages.last(), u"Кітаптарды жүктеу қатесі: Сервер жауап бермеді"_s);

    booksFail = false;
    books = {book(u"b1"_s, u"Абай жолы"_s), book(u"  "_s, u"Аты бар"_s)};
    editor.setTitle(u"Т"_s);
    paste(u"[!"_s);
    runTask(clock, editor.addBookCardSegment());
    // Two books were loaded, but the one with a blank id is dropped before the picker sees the
    // list.
    EXPECT_EQ(offeredBooks.size(), 1);
    EXPECT_EQ(messages.last(), u"Контент форматы қате: JSON немесе [!TAG] форматында мәтін беріңіз"_s);
    EXPECT_EQ(editor.contentText(), u"[!"_s);
}

// The file on disk decides, not the stored record: b1 claims to be downloaded, has no file, and
// goes to the download screen with the flag turned off. b2 has a file but no record, so the book
// is built from the card and opens in the reader with the flag on.
TEST_F(ArticleEditorStateTest, CardTapOpensTheReaderOnlyForABookWhoseFileIsHere)
{
    BookModel storedBook = book(u"b1"_s, u"Сақталған"_s);
    storedBook.isDownloaded = true; // the record says so, the file is gone
    stored.insert(u"b1"_s, storedBook);
    runTask(clock, editor.openBookFromCard(BookCardData {.id = u"b1"_s}));
    ASSERT_EQ(downloadBooks.size(), 1);
    EXPECT_EQ(downloadBooks[0].title, u"Сақталған"_s);
    EXPECT_FALSE(downloadBooks[0].isDownloaded);

    filesOnDisk.insert(u"b2"_s);
    runTask(clock, editor.openBookFromCard(BookCardData {.id = u"b2"_s, .title = u"Картадан"_s}));
    ASSERT_EQ(readerBooks.size(), 1);
    EXPECT_EQ(readerBooks[0].title, u"Картадан"_s);
    EXPECT_TRUE(readerBooks[0].isDownloaded);

    runTask(clock, editor.openBookFromCard(BookCardData {.title = u"Идентификаторсыз"_s}));
    EXPECT_EQ(messages.last(), u"Кітап ID табылмады"_s);
    // One reader and one download from the cases above; a card without an id adds neither.
    EXPECT_EQ(readerBooks.size() + downloadBooks.size(), 2);
}

// Saving or deleting a segment rewrites the content text and the preview together, leaving no
// debounced refresh behind.
TEST_F(ArticleEditorStateTest, InlineEditsRewriteTheContentWithoutAParse)
{
    editor.setTitle(u"Т"_s);
    paste(uR"({"segments":[{"type":"book_card","index":0,"bookId":"b1","bookTitle":"К"},
        {"type":"paragraph","index":1,"text":"бір"},{"type":"paragraph","index":2,"text":"екі"}]})"_s);
    ASSERT_EQ(editor.segments().size(), 3);
    // Picks a paragraph by asking the preview, so the test does not rely on where the card is
    // shown.
    const qsizetype paragraph = editor.segments()[1].isParagraph() ? 1 : 0;
    ASSERT_TRUE(editor.startEditingSegment(paragraph));
    editor.inlineEditing().setDraft(u"жаңа"_s);
    EXPECT_EQ(editor.saveEditingSegment(), SegmentInlineEditing::SaveOutcome::Saved);
    EXPECT_FALSE(editor.isPreviewRefreshPending());
    EXPECT_FALSE(editor.inlineEditing().isOpen());
    // The edit is looked up in the content at the same position it had in the preview; a mismatch
    // between the two lists would land it in another segment.
    const ordered_json edited = content()["segments"][size_t(paragraph)];
    EXPECT_EQ(edited["edited_text"], "жаңа");
    EXPECT_EQ(edited["edited_by"], "article_editor");

    // The card is first in the content: deleting its position deletes the card.
    const qsizetype cardAt = editor.segments()[0].isBookCard() ? 0 : 2;
    editor.deleteSegment(cardAt);
    EXPECT_EQ(content()["segments"].size(), 2u);
    for (const Segment &segment : editor.segments())
        EXPECT_FALSE(segment.isBookCard());
}

} // namespace
} // namespace article_editor_state_test
