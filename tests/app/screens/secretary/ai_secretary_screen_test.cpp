#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/secretary/ai_secretary_history_sheet.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_ai_secretary_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class ScriptSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
    void set(bool on)
    {
        zaze = on;
        emit changed();
    }
};

void mouse(QWidget *target, QEvent::Type type)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

struct ScreenFixture : ::testing::Test {
    FakeClock clock;
    FakeSecretaryParts fakes {clock};
    ScriptSettings settings;
    QWidget root;
    AiSecretaryScreen *screen = nullptr;

    void SetUp() override
    {
        DisplaySettings::provide(&root, &settings);
        screen = new AiSecretaryScreen(fakes.make(), nullptr);
        screen->setParent(&root);
        root.resize(480, 900);
        clock.advance(0ms);
    }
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
    fakes.runtime->startGate = std::make_shared<CompletionGate>();
    mouse(record, QEvent::MouseButtonPress);
    clock.advance(220ms);
    EXPECT_TRUE(screen->state().startingRecording());
    EXPECT_FALSE(find<QPushButton>("ai-secretary-cancel-record")->isEnabled());
    mouse(record, QEvent::MouseButtonRelease);
    fakes.runtime->startGate->open();
    clock.advance(0ms);
    EXPECT_FALSE(screen->state().recording());
    EXPECT_EQ(fakes.runtime->starts, 1);
    EXPECT_EQ(fakes.runtime->finishes, 1);
    EXPECT_EQ(find<QPlainTextEdit>("ai-secretary-text")->toPlainText(), u"сәлем әлем."_s);
    EXPECT_EQ(fakes.models->openLeases, 0);
}

TEST_F(ScreenFixture, ZazeFieldsRunRightToLeftAndTypedCyrillicTurnsIntoZaze)
{
    auto *text = find<QPlainTextEdit>("ai-secretary-text");
    auto *save = find<QPushButton>("ai-secretary-save");
    text->setPlainText(u"сәлем"_s);
    EXPECT_TRUE(save->isEnabled());
    settings.set(true);
    EXPECT_EQ(text->toPlainText(), Kz2ZazeService::kz2zaze(u"сәлем"_s));
    EXPECT_EQ(text->font().family(), AppFonts::zaze);
    EXPECT_EQ(text->layoutDirection(), Qt::RightToLeft);
    text->setPlainText(text->toPlainText() + u" әлем"_s);
    EXPECT_EQ(text->toPlainText(), Kz2ZazeService::kz2zaze(u"сәлем әлем"_s));
    EXPECT_EQ(text->textCursor().position(), text->toPlainText().size());

    settings.set(false);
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

    std::optional<AiSecretaryDraft> chosen;
    const QList<AiSecretaryDraft> drafts {{u"2"_s, u"Екінші"_s, u"b"_s, 2}, {u"1"_s, u"Бірінші"_s, u"a"_s, 1}};
    AiSecretaryHistoryList filled(drafts, [&chosen](AiSecretaryDraft draft) { chosen = draft; });
    const QList<QWidget *> rows = filled.findChildren<QWidget *>(u"ai-secretary-history-row"_s);
    ASSERT_EQ(rows.size(), 2);
    auto *second = dynamic_cast<Pressable *>(rows[1]);
    ASSERT_TRUE(second);
    second->press();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, u"1"_s);
}

} // namespace
