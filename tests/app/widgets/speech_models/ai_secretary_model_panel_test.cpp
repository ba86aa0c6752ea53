#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/speech_models/ai_secretary_model_panel.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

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
    AiSecretaryModelService service(std::move(context));
    AiSecretaryModelPanel panel(&service);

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
    EXPECT_TRUE(panel.findChild<QProgressBar *>(u"aiSecretaryModelProgress"_s)->isHidden());
}
