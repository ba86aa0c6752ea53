/*
 * Tests the secretary screen and its list of saved drafts with a fake runtime and a fake clock.
 * The fixture places the screen under a root widget that carries the display settings, so
 * switching the script reaches the fields while they are in use. Recording is driven by raw mouse
 * and key events, and the clock's advance between press and release decides whether it is a hold
 * or a tap. The text tests compare content, font, direction and line distance before and after a
 * switch. The history tests build the list alone and follow its callback and the number of rows
 * made.
 */
#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/secretary/ai_secretary_history_sheet.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_ai_secretary_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_script_settings.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Sends one left-button event to the centre of the widget. The held buttons are Left for a press
// and none for a release, since Qt describes them as they are after the event.
void mouse(QWidget *target, QEvent::Type type)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

struct ScreenFixture : ::testing::Test {
    // The order of the members matters: fakes is built with clock, and root, declared after the
    // fakes and settings, is destroyed before them and takes the screen with it.
    FakeClock clock;
    FakeSecretaryParts fakes {clock};
    FakeScriptSettings settings;
    QWidget root;
    // Owned by root through the parent link, so it is not deleted by hand.
    AiSecretaryScreen *screen = nullptr;

    void SetUp() override
    {
        // The settings are provided on root and the screen is then put under it, which is how a
        // later settings.set() reaches the screen's fields.
        DisplaySettings::provide(&root, &settings);
        screen = new AiSecretaryScreen(fakes.make(), nullptr);
        screen->setParent(&root);
        root.resize(480, 900);
        // Runs what is already due after construction, so each test begins with a settled screen.
        clock.advance(0ms);
    }
    // Returns null when no descendant has both this name and this type, so a wrong type looks the
    // same as a missing widget.
    template<typename T>
    T *find(const char *name) const
    {
        return screen->findChild<T *>(QString::fromLatin1(name));
    }
};

// The record button hears the release of a hold even while it shows as disabled during the start.
TEST_F(ScreenFixture, TheRecordButtonHoldsAndReleasesThroughTheStart)
{
    auto *record = find<QWidget>("ai-secretary-record");
    ASSERT_TRUE(record);
    // Holds the runtime's start until open() is called, which gives the test a moment in which
    // recording is starting but has not begun. It has to be set before the press.
    fakes.runtime->startGate = std::make_shared<CompletionGate>();
    mouse(record, QEvent::MouseButtonPress);
    // Long enough to count as a hold, whereas the space bar test releases after 100 ms and gets a
    // tap.
    clock.advance(220ms);
    EXPECT_TRUE(screen->state().startingRecording());
    EXPECT_FALSE(find<QPushButton>("ai-secretary-cancel-record")->isEnabled());
    // The release comes while the start is still held back, so it has to be remembered and acted
    // on once the gate opens.
    mouse(record, QEvent::MouseButtonRelease);
    fakes.runtime->startGate->open();
    clock.advance(0ms);
    EXPECT_FALSE(screen->state().recording());
    EXPECT_EQ(fakes.runtime->starts, 1);
    // One start and one finish: the early release ended the recording normally instead of being
    // lost, and so the text arrives.
    EXPECT_EQ(fakes.runtime->finishes, 1);
    EXPECT_EQ(find<QTextEdit>("ai-secretary-text")->toPlainText(), u"сәлем әлем."_s);
    // The model taken for the recording has been given back.
    EXPECT_EQ(fakes.models->openLeases, 0);
}

TEST_F(ScreenFixture, ZazeFieldsRunRightToLeftAndTypedCyrillicTurnsIntoZaze)
{
    auto *text = find<QTextEdit>("ai-secretary-text");
    auto *save = find<QPushButton>("ai-secretary-save");
    text->setPlainText(u"сәлем"_s);
    EXPECT_TRUE(save->isEnabled());
    // Switching converts the text already in the field, not just what is typed later.
    settings.set(true);
    EXPECT_EQ(text->toPlainText(), Kz2ZazeService::kz2zaze(u"сәлем"_s));
    EXPECT_EQ(text->font().family(), AppFonts::zaze);
    EXPECT_EQ(text->layoutDirection(), Qt::RightToLeft);
    // Adds Cyrillic behind text that is already converted. The result must equal converting the
    // whole phrase at once, so the part converted earlier must not change again.
    text->setPlainText(text->toPlainText() + u" әлем"_s);
    EXPECT_EQ(text->toPlainText(), Kz2ZazeService::kz2zaze(u"сәлем әлем"_s));
    // setPlainText() puts the cursor at the start; it is expected at the end, so that typing can
    // go on from there.
    EXPECT_EQ(text->textCursor().position(), text->toPlainText().size());

    settings.set(false);
    // Switching back changes the font but not the letters: the converted text stays as it is.
    EXPECT_EQ(text->toPlainText(), Kz2ZazeService::kz2zaze(u"сәлем әлем"_s));
    EXPECT_NE(text->font().family(), AppFonts::zaze);
    EXPECT_TRUE(find<QPushButton>("ai-secretary-copy")->isEnabled());
}

TEST(AiSecretaryHistoryList, ShowsTheDraftsNewestFirstOrSaysThereIsNone)
{
    AiSecretaryHistoryList empty({}, [](AiSecretaryDraft) {});
    auto *line = empty.findChild<ZazeText *>(u"ai-secretary-history-empty"_s);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->sourceText(), u"Әзірге сақталған мәтін жоқ"_s);

    // Empty until the callback runs, so a press that chose nothing can be told from one that chose
    // a draft.
    std::optional<AiSecretaryDraft> chosen;
    // Already passed newest first. The second row handing back id "1" shows that the list keeps
    // the order it is given.
    const QList<AiSecretaryDraft> drafts {{u"2"_s, u"Екінші"_s, u"b"_s, 2}, {u"1"_s, u"Бірінші"_s, u"a"_s, 1}};
    AiSecretaryHistoryList filled(drafts, [&chosen](AiSecretaryDraft draft) { chosen = draft; });
    const QList<QWidget *> rows = filled.findChildren<QWidget *>(u"ai-secretary-history-row"_s);
    ASSERT_EQ(rows.size(), 2);
    // The row is pressed through Pressable directly, without mouse events or a visible list.
    auto *second = dynamic_cast<Pressable *>(rows[1]);
    ASSERT_TRUE(second);
    second->press();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, u"1"_s);
}

// The space bar holds the record button as the pointer does: a long press records while held, a short one taps.
TEST_F(ScreenFixture, TheSpaceBarHoldsToTalkOrTaps)
{
    auto *record = find<QWidget>("ai-secretary-record");
    const auto key = [record](QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QCoreApplication::sendEvent(record, &event);
    };
    key(QEvent::KeyPress);
    // Held for 300 ms, so recording is under way before the release, and the release ends it.
    clock.advance(300ms);
    EXPECT_TRUE(screen->state().recording());
    key(QEvent::KeyRelease);
    clock.advance(0ms);
    EXPECT_FALSE(screen->state().recording());
    EXPECT_EQ(fakes.runtime->starts, 1);
    EXPECT_EQ(fakes.runtime->finishes, 1);

    key(QEvent::KeyPress);
    // Released after 100 ms, which is a tap: the recording starts and goes on without the key.
    clock.advance(100ms);
    key(QEvent::KeyRelease);
    clock.advance(0ms);
    EXPECT_TRUE(screen->state().recording()) << "a tap starts a recording that goes on";
    EXPECT_EQ(fakes.runtime->starts, 2);
    // The tap left a recording running, so it is cancelled and the task driven to its end before
    // the fixture is torn down.
    runTask(clock, screen->state().cancelRecording());
}

TEST_F(ScreenFixture, ZazeLinesAreOneAndAHalfTimesTheirSizeApart)
{
    root.show();
    auto *text = find<QTextEdit>("ai-secretary-text");
    text->setPlainText(u"сәлем\nәлем\nқала"_s);
    // From the top of one paragraph to the top of the next: the line's height.
    const auto pitchOf = [](QTextEdit *field) {
        const QAbstractTextDocumentLayout *layout = field->document()->documentLayout();
        const QTextBlock first = field->document()->firstBlock();
        return layout->blockBoundingRect(first.next()).top() - layout->blockBoundingRect(first).top();
    };
    const auto pitch = [&] { return pitchOf(text); };
    settings.set(true);
    EXPECT_NEAR(pitch(), QFontInfo(text->font()).pixelSize() * 1.55, 1.0);
    // Right to left, at the right edge.
    const QTextLine firstLine = text->document()->firstBlock().layout()->lineAt(0);
    // The text is short, so starting past the middle means it is aligned to the right; aligned to
    // the left it would start near 0.
    EXPECT_GT(firstLine.naturalTextRect().left(), text->document()->textWidth() / 2);
    // A paragraph typed at the end takes the height too.
    text->moveCursor(QTextCursor::End);
    // The line break in the inserted text opens a new block, which did not exist when the height
    // was first applied.
    text->textCursor().insertText(u"\nجاڭا"_s);
    const QTextBlock last = text->document()->lastBlock();
    const QAbstractTextDocumentLayout *layout = text->document()->documentLayout();
    EXPECT_NEAR(layout->blockBoundingRect(last).top() - layout->blockBoundingRect(last.previous()).top(),
        QFontInfo(text->font()).pixelSize() * 1.55, 1.0);
    settings.set(false);
    // As a field of the same font and text that was never given a height.
    QTextEdit plain(&root);
    // Font, size and text are copied from the field, so a difference in pitch could come just from
    // a line height left behind.
    plain.setFont(text->font());
    plain.resize(text->size());
    plain.setPlainText(text->toPlainText());
    plain.show();
    EXPECT_EQ(pitch(), pitchOf(&plain)) << "Cyrillic keeps the font's own line height";
}

TEST(AiSecretaryHistoryList, ALongHistoryBuildsItsRowsAsTheyComeIntoView)
{
    QList<AiSecretaryDraft> drafts;
    // The last value falls from 300 to 1 as the ids rise, so the drafts go in newest first.
    for (int i = 0; i < 300; ++i)
        drafts.append({QString::number(i), u"Мәтін "_s + QString::number(i), u"жазба"_s, 300 - i});
    AiSecretaryHistoryList list(drafts, [](AiSecretaryDraft) {});
    list.resize(420, 600);
    list.show();
    // Counted right after show(): at least the first batch, yet far from all 300.
    const int first = list.builtRows();
    EXPECT_GE(first, AiSecretaryHistoryList::kFirstRows);
    EXPECT_LT(first, 100);
    auto *bar = list.findChild<QScrollArea *>()->verticalScrollBar();
    // Each round lets pending work run and then goes to the bottom, which moves down as rows are
    // added. The limit of 400 rounds makes a list that stops growing fail instead of looping
    // forever.
    for (int step = 0; step < 400 && list.builtRows() < drafts.size(); ++step) {
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
    }
    EXPECT_EQ(list.builtRows(), drafts.size());
    const QList<QWidget *> rows = list.findChildren<QWidget *>(u"ai-secretary-history-row"_s);
    // As many row widgets as drafts: rows built earlier are kept when later ones are added.
    ASSERT_EQ(rows.size(), drafts.size());
}

} // namespace
