/*
 * Runs the speech model panel against a real service with a fake HTTP client, a fake clock and a
 * temporary storage folder. A test fills a Context, moves it into the service and hands the
 * service to the panel, which shows its state and follows its changes. The access token decides
 * the course of a check: without one the service ends by asking for sign-in. The second test
 * supplies a token after that and expects a newly opened panel to start another check by itself.
 */
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/utils/async/next_emission.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AiSecretaryModelPanel, FollowsItsServiceAndReadsByObjectNames)
{
    QTemporaryDir support;
    FakeClock clock;
    AiSecretaryModelService::Context context;
    context.client = std::make_shared<FakeHttpClient>();
    context.clock = &clock;
    context.storage = std::make_unique<NativeAiSecretaryModelStorage>(
        std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    context.accessToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> { co_return {}; };
    // The context is moved from here and must not be read afterwards.
    AiSecretaryModelService service(std::move(context));
    // The panel keeps to a service it does not own; declared after it, it is destroyed first.
    AiSecretaryModelPanel panel(&service);

    // Reads the source text, which is the wording before any conversion to Zaze.
    const auto text
        = [&panel](const char *name) { return panel.findChild<ZazeText *>(QString::fromLatin1(name))->sourceText(); };
    EXPECT_EQ(text("aiSecretaryModelStatus"), u"Тану мүмкіндігі әзірленуде"_s);
    EXPECT_EQ(text("aiSecretaryModelMainLabel"), u"Тану мүмкіндігін жүктеу"_s);
    EXPECT_FALSE(panel.findChild<GradientButton *>(u"aiSecretaryModelMainButton"_s)->isActive());
    EXPECT_TRUE(panel.findChild<QToolButton *>(u"aiSecretaryModelCheckButton"_s)->isEnabled());

    // A check while signed out with no catalogue: the panel follows the service's change to its error.
    runTask(clock, service.checkForUpdates());
    EXPECT_EQ(text("aiSecretaryModelError"), u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s);
    EXPECT_TRUE(panel.findChild<QToolButton *>(u"aiSecretaryModelCheckButton"_s)->isEnabled());
    // isHidden() is true only for a widget hidden in its own right. isVisible() would be false for
    // every child here, because the panel itself is never shown.
    EXPECT_TRUE(panel.findChild<QProgressBar *>(u"aiSecretaryModelProgress"_s)->isHidden());
}

namespace {

// Until a check has run since the one that asked for sign-in (never, when none starts: runTask reports it stuck).
QCoro::Task<> untilCheckedAgain(AiSecretaryModelService &service)
{
    // Tested before the first wait, so a check that has already finished returns at once instead
    // of waiting for an emission that may not come. Tested again after each emission, since one
    // change need not be the end of the check.
    while (service.checkNeededSignIn() || service.busy())
        co_await nextEmission(&service, &AiSecretaryModelService::changed);
}

} // namespace

TEST(AiSecretaryModelPanel, OpenedAfterACheckThatAskedForSignInChecksAgain)
{
    QTemporaryDir support;
    FakeClock clock;
    auto client = std::make_shared<FakeHttpClient>();
    // Shared with the accessToken closure below, so the test can sign in later by writing to it
    // while the service stays the same.
    auto token = std::make_shared<std::optional<QString>>();
    AiSecretaryModelService::Context context;
    context.client = client;
    context.clock = &clock;
    context.storage = std::make_unique<NativeAiSecretaryModelStorage>(
        std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    context.accessToken = [token]() -> QCoro::Task<std::optional<QString>> { co_return *token; };
    context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> { co_return {}; };
    AiSecretaryModelService service(std::move(context));
    runTask(clock, service.checkForUpdates());
    // The rest depends on this flag: it is what makes the next panel start a check.
    ASSERT_TRUE(service.checkNeededSignIn());

    // Signed in since: a panel opened now asks the catalogues with the token, and the stale request to sign in goes.
    *token = u"token"_s;
    AiSecretaryModelPanel panel(&service);
    // Nothing here calls checkForUpdates(); building the panel has to set off the check being
    // waited for.
    runTask(clock, untilCheckedAgain(service));
    EXPECT_FALSE(service.error()) << service.error().value_or(QString()).toStdString();
    EXPECT_FALSE(service.checkNeededSignIn());
    // Counting only requests that carry the token shows that it was asked for again, as it was
    // still empty during the first check.
    const auto signedRequests = std::count_if(client->requests().begin(), client->requests().end(),
        [](const HttpRequest &request) { return request.headers.value("Authorization") == "Bearer token"; });
    EXPECT_GT(signedRequests, 0);
    EXPECT_TRUE(panel.findChild<ZazeText *>(u"aiSecretaryModelError"_s)->isHidden());

    // A panel opened after a check that ended otherwise checks nothing.
    const qsizetype asked = client->requests().size();
    AiSecretaryModelPanel again(&service);
    // Gives a check started through the event loop the chance to begin. The request count then
    // also catches one that would have begun and ended already.
    QCoreApplication::processEvents();
    EXPECT_FALSE(service.busy());
    EXPECT_EQ(client->requests().size(), asked);
}
