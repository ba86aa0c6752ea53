// Closing the program's window, or the desktop session ending, while work is not saved: each place that holds such
// work asks the question leaving it asks, staying keeps the window and the work, and once the person lets the work
// go the program ends through its own quit path. The program runs in this test's process, in its real window,
// against the back-end stand-in, as the site's editor.
#include "app/platform/files/asset_bundle.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/shell/unsaved_work_closer.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tests/support/program_world.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The closer is found by object name among all the window's descendants, and the result is null
// when none bears that name. Callers check it before use, as closeAndStay does inside its wait.
UnsavedWorkCloser *closerOf(JourneyDriver &journey)
{
    return journey.window()->findChild<UnsavedWorkCloser *>(QStringLiteral("unsaved-work-closer"));
}

// Closes the window as its close button does; the question of that name must come, and its button of that name
// answers it. The window and the page stay.
void closeAndStay(JourneyDriver &journey, const QString &question, const QString &stay, const QString &page)
{
    // The call has to return while the question is still open, since the wait and the click that
    // answer it come after it on this same thread.
    journey.window()->close();
    // A failed ASSERT leaves only this helper, not the test that called it. That is why each call
    // is followed by a HasFatalFailure check, without which the test would run on against a window
    // in an unknown state.
    ASSERT_TRUE(journey.waitForWidget(question, 5s)) << "closing the window asked nothing";
    journey.click(journey.waitForWidget(stay));
    // The dialog going away is not enough: the closer must also report that it is no longer
    // asking, so that the next close or session end starts from a settled state. The closer is
    // looked up again on each try, and a missing one counts as not settled.
    ASSERT_TRUE(journey.waitUntil(question + QStringLiteral(" answered and the close given up"),
        [&] { return !journey.visible(question) && closerOf(journey) && !closerOf(journey)->isAsking(); }));
    EXPECT_TRUE(journey.window()->isVisible());
    EXPECT_TRUE(journey.visible(page)) << "the page with the work is still shown";
}

// Clicks the widget of that name once it is shown, from whatever event loop runs then (a question the session's
// end waits for runs one of its own).
void clickOnceShown(JourneyDriver &journey, const QString &name)
{
    // The window owns the timer, so a widget that never shows leaves no timer behind once the
    // window is destroyed.
    auto *poll = new QTimer(journey.window());
    // The name is copied because the caller's string is usually a temporary, gone before the first
    // tick. The journey is held by reference and must outlive the timer.
    QObject::connect(poll, &QTimer::timeout, poll, [&journey, name, poll] {
        if (QWidget *shown = journey.visible(name)) {
            // The timer is still emitting the signal that runs this code, so it is deleted from
            // the event loop later and not on the spot.
            poll->deleteLater();
            journey.click(shown);
        }
    });
    // Nothing is clicked before this returns. The caller goes on to the call that blocks, and the
    // ticks arrive in the event loop which that call runs.
    poll->start(20);
}

// A plain or a rich text field, typed into at its end.
template<typename Field>
void insertText(Field *field, const QString &text)
{
    field->setFocus();
    // textCursor() gives a copy, so moving it changes nothing in the field until setTextCursor
    // hands it back.
    QTextCursor end = field->textCursor();
    // The move also drops any selection, such as a word picked by the double click that opened the
    // field. insertPlainText would otherwise replace that selection instead of adding to the text.
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    field->insertPlainText(text);
}

} // namespace

// All steps share one run of the program, so their order matters. Each one lets its work go and
// leaves its screen before the next begins, and the step that ends the program has to come last.
TEST(WindowClose, AsksWhereverWorkIsUnsavedThenTheProgramEndsThroughItsQuit)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int port = programWorld::freeLoopbackPort();
    JourneyDriver journey(home.path(), port);
    BackendStandIn backEnd({BackendStandIn::kDefaultHost}, port);
    const StandInCatalogue catalogue(AssetBundle::root());
    // The catalogue's answers are in place before launch, so the program's first requests already
    // find them.
    catalogue.serve(backEnd);
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));
    // Signing in happens on the profile tab, and the editing steps further down rely on the
    // editor's account. The home tab is chosen again afterwards because the first step starts from
    // its editor button.
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    journeySteps::signIn(journey, StandInCatalogue::kEditorUsername, StandInCatalogue::kEditorPassword);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));

    journey.beginStep(QStringLiteral("the article editor holds a title"));
    journey.click(journey.waitForWidget(QStringLiteral("home-editor-button")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article-editor-screen")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("article-editor-title")), QStringLiteral("Күз туралы"));
    closeAndStay(journey, QStringLiteral("confirm-dialog"), QStringLiteral("confirm-cancel"),
        QStringLiteral("article-editor-screen"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // No click below answers a question, so the wait passes only if the back button leaves the
    // editor straight away after this call.
    journey.typeInto(journey.waitForWidget(QStringLiteral("article-editor-title")), QString());
    journey.click(journey.waitForWidget(QStringLiteral("article-editor-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"),
        [&] { return !journey.visible(QStringLiteral("article-editor-screen")); }));

    journey.beginStep(QStringLiteral("the voice secretary holds a text not saved, and the desktop session ends"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-ai")));
    journey.click(journey.waitForWidget(QStringLiteral("ai-chat-tools")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("ai-secretary-entry")));
    auto *text = journey.waitFor<QTextEdit>(QStringLiteral("ai-secretary-text"));
    ASSERT_TRUE(text);
    insertText(text, QStringLiteral("Ертең кітапханада жиналыс."));
    closeAndStay(journey, QStringLiteral("ai-secretary-discard-dialog"), QStringLiteral("ai-secretary-discard-stay"),
        QStringLiteral("ai-secretary-screen"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    UnsavedWorkCloser *closer = closerOf(journey);
    ASSERT_TRUE(closer);
    // This is armed first because allowSessionEnd gives its result only after the question is
    // answered, which leaves no later line that could do the clicking.
    clickOnceShown(journey, QStringLiteral("ai-secretary-discard-stay"));
    EXPECT_FALSE(closer->allowSessionEnd(true)) << "the session may end although the person stayed";
    EXPECT_TRUE(journey.visible(QStringLiteral("ai-secretary-screen")));
    journey.click(journey.waitForWidget(QStringLiteral("ai-secretary-back")));
    // The same dialog that guarded the window also guards the back button. Its other button is
    // taken here, so the text is given up before the next step.
    journey.click(journey.waitForWidget(QStringLiteral("ai-secretary-discard-leave")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the secretary closed"),
        [&] { return !journey.visible(QStringLiteral("ai-secretary-screen")); }));

    journey.beginStep(QStringLiteral("the article reader holds an open field, then an edit not saved"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    QString article;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("an article in a home row"), [&] {
        // Section widgets share the "home-text-" prefix, so "home-text-section-2" is skipped while
        // "home-text-7" would be kept. The loop does not stop at a match: with several cards in
        // view the last one listed is opened.
        for (QWidget *card : journey.visibleWithPrefix(QStringLiteral("home-text-"))) {
            if (!card->objectName().startsWith(QStringLiteral("home-text-section-")))
                article = card->objectName();
        }
        return !article.isEmpty();
    }));
    ASSERT_TRUE(journey.revealAndClick(article));
    QWidget *row = journey.waitForWidget(QStringLiteral("editable-segment-1"));
    ASSERT_TRUE(row);
    journey.reveal(row);
    journeySteps::doubleClick(row);
    auto *field = journey.waitFor<QPlainTextEdit>(QStringLiteral("inline-segment-field"));
    ASSERT_TRUE(field);
    insertText(field, QStringLiteral(" Түзетілді."));
    // The first kind of unsaved work is text still in an open field, so the field itself is the
    // widget that must survive the refused close.
    closeAndStay(journey, QStringLiteral("article-exit-dialog"), QStringLiteral("article-exit-cancel"),
        QStringLiteral("inline-segment-field"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    journey.click(journey.waitForWidget(QStringLiteral("inline-segment-save")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the field closed, the edit kept on the page"),
        [&] { return !journey.visible(QStringLiteral("inline-segment-field")); }));
    // Saving moved the edit from the field to the page without ending the unsaved state, so the
    // same dialog must come again. The field is gone by now, and the reader's back button stands
    // for the page instead.
    closeAndStay(journey, QStringLiteral("article-exit-dialog"), QStringLiteral("article-exit-cancel"),
        QStringLiteral("article-reader-back"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    journey.click(journey.waitForWidget(QStringLiteral("article-exit-discard")));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the reader closed"), [&] { return !journey.visible(QStringLiteral("article-reader-back")); }));

    journey.beginStep(
        QStringLiteral("the book reader holds an open field; the person lets it go and the program ends"));
    const QString book = catalogue.bookIds().at(0);
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-book-") + book));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen"), 30s));
    journey.click(journey.waitForWidget(QStringLiteral("reader-mode-scroll")));
    QString paragraph;
    // The paragraph is looked up afresh on each try, and a try counts only once "reader-page-dock"
    // is hidden. A name found while the dock still shows is therefore not the one used below.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a paragraph of the book in the scrolling reader"), [&] {
        paragraph = journeySteps::longParagraphSegment(journey);
        return !paragraph.isEmpty() && !journey.visible(QStringLiteral("reader-page-dock"));
    }));
    journey.reveal(journey.waitForWidget(paragraph));
    // The widget is fetched again by name after the reveal, so no pointer is carried across the
    // scrolling.
    journeySteps::doubleClick(journey.waitForWidget(paragraph));
    auto *bookField = journey.waitFor<QPlainTextEdit>(QStringLiteral("book-inline-editor-field"));
    ASSERT_TRUE(bookField);
    insertText(bookField, QStringLiteral(" Редактор."));
    closeAndStay(journey, QStringLiteral("book-exit-dialog"), QStringLiteral("book-exit-cancel"),
        QStringLiteral("book-inline-editor-field"));
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // Both actions are passed in as a function because the program ends while they take effect, so
    // no statement after the close could answer the question. The clicker is armed before the
    // close for the same reason.
    const bool ended = journey.runUntilTheProgramEnds(
        [&journey] {
            clickOnceShown(journey, QStringLiteral("book-exit-discard"));
            journey.window()->close();
        },
        30s);
    EXPECT_TRUE(ended);
    // The window object outlasts the program's end here, so it can still be asked whether it is
    // shown.
    EXPECT_FALSE(journey.window()->isVisible());
    // A hidden window alone would not prove a real quit. The handler's instance being null shows
    // that the services were taken down as well.
    EXPECT_EQ(GlobalErrorHandler::instance(), nullptr) << "the program's services outlived its quit";
}
