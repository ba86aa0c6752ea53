/*
 * Drives the reader's exit logic and its pointer recogniser with a fake clock and in-memory
 * sources, so no window, real dialog or network takes part. The fixture loads a two-paragraph
 * article as a given role and wires the exit object's hooks to plain members. Tests set the
 * dialog's answer or a failure beforehand, run the exit, and then read back the snapshots,
 * messages, sent updates and closed flag. open() has to come before edit() or any exit call,
 * because it creates the document and the exit object. The last test needs no article and feeds
 * finger presses and lifts straight to the recogniser.
 */
#include "app/controllers/articles/article_reader_exit.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/reader/reader_back_swipe.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_exit_test {
namespace {

using namespace fake_article_reader;

class ArticleReaderExitTest : public testing::Test {
protected:
    // Each call builds a new state and exit object but leaves the recorded results and the chosen
    // answers alone. A test that opens several times must therefore clear the lists and flags it
    // checks.
    void open(const QString &role)
    {
        backend->user = UserModel::fromJson(ordered_json {{"id", "5"}, {"role", role.toStdString()}});
        backend->remote = article(u"a1"_s, paragraphs({u"бір"_s, u"екі"_s}));
        state = std::make_unique<ArticleReaderState>(clock, sourcesFor(clock, backend), ArticleReaderState::Opening {.articleId = u"a1"_s});
        state->start();
        // The load has to finish here, otherwise edit() would find no document to change.
        settle();
        ArticleReaderExit::Hooks hooks;
        hooks.isShown = [this] { return !closed; };
        hooks.askExit = [this]() -> QCoro::Task<PendingExitAction> {
            ++asked;
            co_return answer;
        };
        hooks.recordSnapshot = [this](QString reason) -> QCoro::Task<> {
            snapshots << reason;
            co_return;
        };
        hooks.close = [this] { closed = true; };
        hooks.notify = [this](QString message, ArticleReaderExit::Tone) { messages << message; };
        // The update is recorded before anything can fail, so refused sends are counted as well.
        // The 10 ms wait keeps a save in progress long enough for a test to act during it. Unless
        // a test sets reply, an empty optional comes back, and the save still counts as
        // successful.
        hooks.updateContent = [this](ArticleContentUpdate update) -> QCoro::Task<std::optional<ArticleModel>> {
            sent << update;
            co_await clock.delay(10ms);
            // 0 lets the save through, 1 throws a general error and 2 an authorisation error that
            // carries its own text for the user.
            if (failWith == 1)
                throw std::runtime_error("network");
            if (failWith == 2)
                throw AuthRequiredException(u"Рұқсат жоқ"_s);
            co_return reply;
        };
        hooks.hasUnsavedDraft = [this] { return draftUnsaved; };
        // Saving a draft returns no result. The only sign of success is that hasUnsavedDraft turns
        // false afterwards, so a failure is played by leaving the flag up.
        hooks.saveDraft = [this] { draftUnsaved = draftSaveFails; };
        exit = std::make_unique<ArticleReaderExit>(*state, std::move(hooks));
    }
    void edit()
    {
        // A failed ASSERT returns from this helper only; the calling test goes on without
        // documentEdited() having run.
        ASSERT_TRUE(state->editableDocument()->replaceText(0, u"жаңа"_s, u"5"_s));
        state->documentEdited();
    }
    void settle() { runTask(clock, clock.delay(1s)); }

    FakeClock clock;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
    std::unique_ptr<ArticleReaderState> state;
    // Declared after state, and so destroyed before it, because it is built from a reference to
    // that state.
    std::unique_ptr<ArticleReaderExit> exit;
    PendingExitAction answer = PendingExitAction::Cancel;
    std::optional<ArticleModel> reply;
    int failWith = 0;
    bool draftUnsaved = false;
    bool draftSaveFails = false;
    bool closed = false;
    int asked = 0;
    QStringList snapshots;
    QStringList messages;
    QList<ArticleContentUpdate> sent;
};

TEST_F(ArticleReaderExitTest, ANonEditorLeavesAtOnceWithOneSnapshot)
{
    open(u"user"_s);
    edit(); // even a changed document does not hold a reader back
    EXPECT_FALSE(exit->shouldBlockBackPop());
    // allowPop() answers at once with a bool rather than a task, so the snapshot it starts is only
    // certain to be recorded after settle().
    EXPECT_TRUE(exit->allowPop());
    settle();
    EXPECT_EQ(snapshots, QStringList {u"article_reader_pop_scope"_s});
    EXPECT_EQ(asked, 0);
}

TEST_F(ArticleReaderExitTest, TheDialogsAnswersStayLeaveOrSaveAndLeave)
{
    // Cancel leaves no snapshot, so its reason is never compared. The other two reasons end in the
    // answer chosen, which lets a reader of the snapshots tell a discarded edit from a saved one.
    const struct {
        const char *name;
        PendingExitAction answer;
        bool closes;
        QString reason;
        int sends;
    } rows[] = {
        {"cancel", PendingExitAction::Cancel, false, QString(), 0},
        {"discard", PendingExitAction::Discard, true, u"article_reader_swipe_back_discard"_s, 0},
        {"save", PendingExitAction::Save, true, u"article_reader_swipe_back_save"_s, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        closed = false;
        snapshots.clear();
        sent.clear();
        open(u"editor"_s);
        edit();
        answer = row.answer;
        EXPECT_TRUE(exit->shouldBlockBackPop());
        runTask(clock, exit->handleExitRequest(ArticleReaderExit::kSwipeBack));
        settle();
        EXPECT_EQ(asked > 0, true);
        EXPECT_EQ(closed, row.closes);
        EXPECT_EQ(snapshots, row.closes ? QStringList {row.reason} : QStringList {});
        // Must stop the test on a mismatch, since sent[0] is read next and an empty list has no
        // such element.
        ASSERT_EQ(sent.size(), row.sends);
        if (row.sends) {
            EXPECT_TRUE(sent[0].contentJson.contains(u"жаңа"_s));
            EXPECT_EQ(sent[0].id, u"a1"_s);
            EXPECT_FALSE(state->hasPendingChanges());
        }
    }
}

TEST_F(ArticleReaderExitTest, TheGuardHoldsAnEditorBackAndAsks)
{
    open(u"editor"_s);
    edit();
    answer = PendingExitAction::Discard;
    // The pop is refused immediately, while the question and its answer run on afterwards. Leaving
    // then happens through the close hook, and the snapshot reason differs from the swipe's, so
    // the two ways out stay distinguishable.
    EXPECT_FALSE(exit->allowPop());
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(snapshots, QStringList {u"article_reader_pop_scope_intercepted_discard"_s});
}

TEST_F(ArticleReaderExitTest, AFailedSaveStaysWithTheEdits)
{
    // Both failures must leave the reader open, the edits pending and the saving flag down, so
    // that the user can try again. Only the message differs: a general error gives a fixed text,
    // an authorisation error shows its own.
    for (int failure : {1, 2}) {
        SCOPED_TRACE(failure);
        closed = false;
        messages.clear();
        open(u"editor"_s);
        edit();
        answer = PendingExitAction::Save;
        failWith = failure;
        runTask(clock, exit->handleExitRequest(ArticleReaderExit::kSwipeBack));
        EXPECT_FALSE(closed);
        EXPECT_TRUE(state->hasPendingChanges());
        EXPECT_FALSE(state->isSaving());
        EXPECT_EQ(messages,
            QStringList {failure == 1 ? ArticleReaderTexts::saveChangesFailed : u"Рұқсат жоқ"_s});
    }
}

TEST_F(ArticleReaderExitTest, WhileSavingLeavingWaits)
{
    open(u"editor"_s);
    edit();
    // The task is kept, not awaited. It has already run as far as the 10 ms wait in updateContent
    // when the call returns, which is why isSaving() is true on the next line.
    auto saving = exit->saveArticleChanges();
    EXPECT_TRUE(state->isSaving());
    EXPECT_TRUE(exit->shouldBlockBackPop());
    // A request made during a save neither asks nor closes; it only tells the user to wait, and it
    // does not wait for the save itself.
    runTask(clock, exit->handleExitRequest(ArticleReaderExit::kPopScopeIntercepted));
    EXPECT_EQ(messages, QStringList {ArticleReaderTexts::savingWait});
    EXPECT_FALSE(closed);
    EXPECT_EQ(asked, 0);
    // Finishes the save while the fixture still exists, because the suspended hook uses its
    // members.
    runTask(clock, std::move(saving));
}

TEST_F(ArticleReaderExitTest, AReplyWithoutContentKeepsTheSentContent)
{
    open(u"editor"_s);
    edit();
    // The reply has an id and a title but no content. Taking it over as it stands would empty the
    // article, so the content just sent has to be kept beside it.
    reply = ArticleModel {.id = u"a1"_s, .title = u"Т"_s};
    runTask(clock, exit->saveArticleChanges());
    settle();
    EXPECT_FALSE(state->hasPendingChanges());
    ASSERT_TRUE(state->article()->contentJson);
    EXPECT_TRUE(state->article()->contentJson->contains(u"жаңа"_s));
    EXPECT_EQ(textsOf(state->segments()), (QStringList {u"жаңа"_s, u"екі"_s}));
    EXPECT_EQ(messages, QStringList {ArticleReaderTexts::changesSaved});
}

TEST_F(ArticleReaderExitTest, AnUnsavedDraftIsSavedFirstOrKeepsTheReader)
{
    open(u"editor"_s);
    answer = PendingExitAction::Save;
    // There is no edit() here: an open draft alone is enough to block leaving, even with an
    // unchanged document.
    draftUnsaved = true;
    draftSaveFails = true; // an empty field, say
    EXPECT_TRUE(exit->shouldBlockBackPop());
    runTask(clock, exit->handleExitRequest(ArticleReaderExit::kSwipeBack));
    EXPECT_FALSE(closed);

    draftSaveFails = false;
    runTask(clock, exit->handleExitRequest(ArticleReaderExit::kSwipeBack));
    EXPECT_TRUE(closed);
    // One entry after two attempts shows that the refused first attempt recorded no snapshot.
    EXPECT_EQ(snapshots, QStringList {u"article_reader_swipe_back_save"_s});
}

TEST(ArticleReaderPointers, TheEdgeSwipeTapsAndFingers)
{
    // Each refused row changes one value of an accepted one. The limits thus lie between 500 and
    // 900 ms, between 20 and 60 down, and between 10 and 40 from the edge (400 - 390 and 400 -
    // 360).
    const struct {
        const char *name;
        bool rightToLeft;
        QPointF start;
        QPointF delta;
        std::chrono::milliseconds duration;
        bool swipes;
    } rows[] = {
        {"from the right edge", false, {390, 300}, {-100, 20}, 500ms, true},
        {"too slow", false, {390, 300}, {-100, 20}, 900ms, false},
        {"too far down", false, {390, 300}, {-100, 60}, 500ms, false},
        {"away from the edge", false, {360, 300}, {-100, 20}, 500ms, false},
        {"from the left under Zaze", true, {10, 300}, {100, 20}, 500ms, true},
        {"from the left without Zaze", false, {10, 300}, {100, 20}, 500ms, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int swipes = 0;
        // rightToLeft moves the accepted edge from right to left and turns the direction round, as
        // the last two rows show with the same movement.
        ReaderBackSwipe swipe {.rightToLeft = row.rightToLeft, .screenWidth = 400};
        ArticleReaderPointers pointers({.isSwipeBack = [&](QPointF d, QPointF s,
                                            std::chrono::milliseconds t) { return swipe.shouldTrigger(d, s, t); },
            .swipeBack = [&] { ++swipes; }});
        pointers.down(1, row.start, 1000ms);
        pointers.up(1, row.start + row.delta, 1000ms + row.duration);
        EXPECT_EQ(swipes, row.swipes ? 1 : 0);
    }

    int swipes = 0;
    int taps = 0;
    int multi = 0;
    ReaderBackSwipe swipe {.screenWidth = 400};
    ArticleReaderPointers pointers({.isSwipeBack = [&](QPointF d, QPointF s,
                                        std::chrono::milliseconds t) { return swipe.shouldTrigger(d, s, t); },
        .swipeBack = [&] { ++swipes; },
        .isEditor = [] { return true; },
        .tap = [&] { ++taps; },
        .multiTouch = [&] { ++multi; }});
    // Two fingers: the first lift is ignored even when it moved like a swipe; the last is judged alone.
    pointers.down(1, {390, 300}, 0ms);
    pointers.down(2, {200, 300}, 0ms);
    pointers.up(1, {290, 300}, 300ms);
    EXPECT_EQ(swipes, 0);
    pointers.up(2, {200, 300}, 100ms);
    EXPECT_EQ(taps, 1);
    // Taps: a long press or a long move is none.
    pointers.down(1, {100, 100}, 0ms);
    pointers.up(1, {100, 100}, 400ms);
    pointers.down(1, {100, 100}, 0ms);
    // 100 ms is short enough for a tap, as the lift of finger 2 showed, so here the 25 to the
    // right is what rules it out.
    pointers.up(1, {125, 100}, 100ms);
    EXPECT_EQ(taps, 1);
    // Three fingers open the media dialog once per touch.
    for (int id : {1, 2, 3, 4})
        pointers.down(id, {50, 50}, 0ms);
    EXPECT_EQ(multi, 1);
    // Cancelling all four ids ends the touch without a tap or swipe and arms the recogniser again,
    // so the next three fingers raise multi from 1 to 2.
    for (int id : {1, 2, 3, 4})
        pointers.cancel(id);
    for (int id : {1, 2, 3})
        pointers.down(id, {50, 50}, 0ms);
    EXPECT_EQ(multi, 2);
}

} // namespace
} // namespace article_reader_exit_test
