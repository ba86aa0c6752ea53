/*
 * This test walks from the AI tab's card to the secretary screen and back through the navigator's
 * back guard. A model service over a fake wire and a temporary folder is provided first, then the
 * card is pressed and unsaved text is typed. Going back is tried twice: the first question is
 * answered with stay, the second with leave. Each step needs a turn of the fake clock before its
 * result can be read.
 */
#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/ai_hub_pages.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/secretary/ai_secretary_entry_card.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The AI tab's card opens the secretary through the navigator's destinations, as the running program does; back
// with unsaved text asks the discard question on the real dialog.
TEST(AiTabPieces, TheSecretaryCardOpensTheScreenWhoseBackGuardAsksBeforeDroppingText)
{
    QTemporaryDir support;
    FakeClock clock;
    AppServices owner;
    AiSecretaryModelService::Context context;
    context.client = std::make_shared<FakeHttpClient>();
    context.clock = &clock;
    context.storage = std::make_unique<NativeAiSecretaryModelStorage>(
        std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    // There is no access token, so the service works as for a signed-out user.
    context.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> { co_return {}; };
    owner.provide(std::make_shared<AiSecretaryModelService>(std::move(context)));

    Navigator navigator;
    auto *home = new QWidget;
    navigator.addWidget(home);
    QWidget *pieces = aiHubPages::makeAiTabPieces(clock, home);
    auto *card = pieces->findChild<AiSecretaryEntryCard *>(u"ai-secretary-entry"_s);
    ASSERT_TRUE(card);
    // The press only starts the navigation; the turn of the clock after it lets the screen become
    // the current page.
    card->press();
    runTask(clock, clock.delay(0ms));
    auto *screen = dynamic_cast<AiSecretaryScreen *>(navigator.currentWidget());
    ASSERT_TRUE(screen);
    // The typing has to wait until the drafts are loaded. The limit of 50 turns makes a load that
    // never ends fail at the check below instead of hanging the test.
    for (int turn = 0; turn < 50 && screen->state().loadingDrafts(); ++turn)
        runTask(clock, clock.delay(0ms));
    EXPECT_FALSE(screen->state().loadingDrafts());

    screen->findChild<QTextEdit *>(u"ai-secretary-text"_s)->setPlainText(u"сақталмаған мәтін"_s);
    EXPECT_TRUE(screen->state().dirty());
    screen->findChild<QToolButton *>(u"ai-secretary-back"_s)->click(); // the back arrow asks the guard too
    runTask(clock, clock.delay(0ms));
    auto *dialog = navigator.findChild<QDialog *>(u"ai-secretary-discard-dialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(navigator.maybePop()); // a second back while it shows opens no second dialog
    EXPECT_EQ(navigator.findChildren<QDialog *>(u"ai-secretary-discard-dialog"_s).size(), 1);
    dialog->findChild<QPushButton *>(u"ai-secretary-discard-stay"_s)->click();
    runTask(clock, clock.delay(0ms));
    EXPECT_EQ(navigator.currentWidget(), screen);

    // Choosing to stay keeps the text unsaved, so the next attempt is refused again and asks anew.
    EXPECT_FALSE(navigator.maybePop());
    runTask(clock, clock.delay(0ms));
    dialog = nullptr;
    // The answered dialog may still be a child of the navigator, so the lookup by name can find
    // both. Only the visible one is the new question.
    for (QDialog *shown : navigator.findChildren<QDialog *>(u"ai-secretary-discard-dialog"_s)) {
        if (shown->isVisible())
            dialog = shown;
    }
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton *>(u"ai-secretary-discard-leave"_s)->click();
    runTask(clock, clock.delay(0ms));
    runTask(clock, clock.delay(0ms));
    EXPECT_EQ(navigator.currentWidget(), home);
}

} // namespace
