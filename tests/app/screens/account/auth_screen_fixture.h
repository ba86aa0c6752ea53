#pragma once

#include "app/screens/account/auth_screen_dependencies.h"
#include "app/screens/account/register_screen.h"
#include "app/services/account/user_service.h"
#include "app/theme/display_settings.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/json/json.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/program_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

// The configuration the fake loader hands out once the test opens its gate: none is the region's "no".
struct ScriptedSocialSetup {
    CompletionGate gate;
    std::optional<SocialSignInSetup> setup;
    int loads = 0;
};

// As the real loader: WhatsApp becomes the mode unless the reader picked one by the time the answer is in.
inline QCoro::Task<std::optional<SocialSignInSetup>> scriptedSocialSetup(
    ScriptedSocialSetup *script, std::shared_ptr<UserService>, std::function<bool()> userPickedMode)
{
    ++script->loads;
    co_await script->gate.wait();
    std::optional<SocialSignInSetup> setup = script->setup;
    if (setup && setup->whatsappEnabled && !userPickedMode())
        setup->mode = SignInMode::WhatsApp;
    co_return setup;
}

class ScriptSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// A window holding a navigator whose first page stands for the page that asked for a sign-in; screens are
// built over a fake transport, a scripted configuration and a fake clock.
class AuthScreenFixture : public testing::Test, public SessionStandIn {
protected:
    AuthScreenFixture()
    {
        SnackBarHost::setClock(&clock);
        DisplaySettings::provide(&navigator, &settings);
        navigator.addWidget(root);
        navigator.resize(480, 1400);
        navigator.show();
    }
    // Ends what the test left waiting, so no coroutine outlives it: the configuration's load and the pages' results.
    ~AuthScreenFixture() override
    {
        social.gate.open();
        while (navigator.count() > 1)
            delete navigator.widget(navigator.count() - 1);
        settle();
        SnackBarHost::setClock(&programClock());
    }

    AuthScreenDependencies dependencies()
    {
        return {
            .clock = &clock,
            .makeUserService = [this] { return std::shared_ptr<UserService>(userServiceOver(fake)); },
            .loadSocialSetup =
                [this](std::shared_ptr<UserService> users, std::function<bool()> picked) {
                    return scriptedSocialSetup(&social, std::move(users), std::move(picked));
                },
            .socialSignIn = [this](SocialSignInRequest request) { socialRequests.push_back(request); },
            .openLegalDocument = [this](QWidget *, LegalDocumentType type) { legalOpened.push_back(type); },
            .openRegistration = [this](QWidget *) { return openRegistration(); },
        };
    }

    // As the router opens it: the registration page over the same fakes, above the page on top.
    QCoro::Task<std::optional<bool>> openRegistration()
    {
        QCoro::Task<QVariant> pushing = navigator.pushForResult(new RegisterScreen(dependencies()));
        const QVariant result = co_await std::move(pushing);
        if (result.typeId() == QMetaType::Bool)
            co_return result.toBool();
        co_return std::nullopt;
    }

    // Pushes the page and keeps the wait for its result.
    template<typename Screen>
    Screen *open()
    {
        auto *screen = new Screen(dependencies());
        pageResult.emplace(navigator.pushForResult(screen));
        closedWith.reset();
        settle();
        return screen;
    }

    void answerConfiguration(std::optional<SocialSignInSetup> setup)
    {
        social.setup = std::move(setup);
        social.gate.open();
        settle();
    }

    // Runs what is ready now without moving the clock.
    void settle()
    {
        for (int i = 0; i < 30; ++i) {
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    // The result the pushed page closed with: empty while it is open, an invalid value for none.
    std::optional<QVariant> result()
    {
        if (!closedWith && pageResult && pageResult->isReady()) {
            closedWith = runTask(clock, std::move(*pageResult));
            pageResult.reset();
        }
        return closedWith;
    }

    template<typename T = QWidget>
    T *element(const QString &key) const
    {
        return navigator.findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        const QWidget *widget = element(key);
        return widget != nullptr && widget->isVisibleTo(&navigator);
    }

    QString snack()
    {
        const SnackBar *bar = SnackBarHost::of(&navigator)->current();
        return bar != nullptr ? bar->content().message : QString();
    }

    static void press(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(widget, &down);
        QApplication::sendEvent(widget, &up);
    }

    // Types as the reader does, so the field reports an edit.
    static void type(QLineEdit *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &key);
        }
    }

    // The body of the last request to `path`.
    ordered_json sentBody(const QString &path) const
    {
        const std::vector<HttpRequest> sent = fake.requests("POST", path);
        EXPECT_FALSE(sent.empty());
        return sent.empty() ? ordered_json() : ordered_json::parse(sent.back().body.toStdString());
    }

    static FakeHttpAnswer signedInAnswer(const char *user)
    {
        return FakeHttpAnswer::json(QByteArray(R"({"accessToken":"a1","user":)") + user + "}");
    }

    ScriptSettings settings;
    FakeHttpClient fake;
    ScriptedSocialSetup social;
    std::vector<SocialSignInRequest> socialRequests;
    std::vector<LegalDocumentType> legalOpened;
    Navigator navigator;
    QWidget *root = new QWidget;
    std::optional<QCoro::Task<QVariant>> pageResult;
    std::optional<QVariant> closedWith;
};
