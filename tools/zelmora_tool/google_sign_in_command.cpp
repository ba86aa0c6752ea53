// zelmora-tool google-sign-in: the desktop Google sign-in as the program runs it, without the back end.
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/sign_in/loopback_google_sign_in.h"
#include "app/platform/system/system_clock.h"
#include "engine/platform_exception.h"
#include "host/app_delegate.h"
#include "tool_command.h"

#include <QEventLoop>
#include <QMainWindow> // the delegate holds a pointer to its window
#include <cstdio>

namespace {

// `done` is kept apart because a sign-in may end with neither an account nor a failure, when the
// browser refuses or the time runs out.
struct SignInOutcome {
    std::optional<GoogleSignInAccount> account;
    std::optional<std::string> failure;
    bool done = false;
};

// Takes the identifier as a parameter, so the coroutine's frame holds its own copy.
QCoro::Task<std::optional<QString>> givenClientId(std::optional<QString> clientId)
{
    co_return clientId;
}

// Works on references to locals of runGoogleSignIn(), which stays in its loop until this ends.
// Exceptions become text here, so `done` is set and the loop is stopped after a failure too.
QCoro::Task<> signInAndStop(GoogleSignIn &google, SignInOutcome &outcome, QEventLoop &loop)
{
    try {
        outcome.account = co_await google.signIn();
    } catch (const PlatformException &error) {
        outcome.failure = error.code() + ": " + error.message().value_or(std::string());
    } catch (const std::exception &error) {
        outcome.failure = error.what();
    }
    outcome.done = true;
    loop.quit();
}

// Returns 0 when an account came back, 1 when the sign-in failed or gave none, and 2 for wrong
// arguments or a missing client identifier.
int runGoogleSignIn(const std::vector<std::string> &args)
{
    std::optional<QString> clientId;
    QString resources = BundleInfo::defaultResourcesDir();
    for (size_t i = 0; i < args.size(); ++i) {
        // A flag in last place has no value to take and falls through to the unknown argument
        // message.
        if (args[i] == "--client-id" && i + 1 < args.size()) {
            clientId = QString::fromStdString(args[++i]);
        } else if (args[i] == "--resources" && i + 1 < args.size()) {
            resources = QString::fromStdString(args[++i]);
        } else {
            std::fprintf(stderr, "google-sign-in: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    // The bundle is read just when no identifier was given, so --client-id wins over the
    // configuration.
    if (!clientId) {
        if (const std::optional<std::string> configured
            = AppDelegate::resolveGoogleClientId(BundleInfo(resources)))
            clientId = QString::fromStdString(*configured);
    }
    if (!clientId || clientId->trimmed().isEmpty()) {
        // Without it the program hides its Google button; say where it comes from.
        std::fprintf(stderr,
            "google-sign-in: no Google client ID is configured, so the program does not offer Google sign-in.\n"
            "Create an OAuth client of type \"Desktop app\" in the Google Cloud console, then either\n"
            "  set \"GIDClientID\" in %s/Info.json, or\n"
            "  set \"CLIENT_ID\" in %s/GoogleService-Info.json,\n"
            "or try it here with --client-id <id>.\n",
            qPrintable(resources), qPrintable(resources));
        return 2;
    }
    SystemClock clock;
    LoopbackGoogleSignIn google(
        {
            .clock = clock,
            .http = std::make_shared<QtHttpClient>(),
            .browser = std::make_shared<DesktopUrlOpener>(),
            .applicationClientId = [clientId] { return givenClientId(clientId); },
            .onListening
            = [](int port) { std::printf("waiting for the browser's redirect on 127.0.0.1:%d (5 minutes)\n", port); },
        },
        {});
    QEventLoop loop;
    SignInOutcome outcome;
    QCoro::Task<> signingIn = signInAndStop(google, outcome, loop);
    // Anything printed so far is pushed out before the loop blocks, so it shows through a pipe
    // too.
    std::fflush(stdout);
    // The coroutine may have finished already. A quit() sent before exec() is lost, so entering
    // the loop then would wait for ever.
    if (!outcome.done)
        loop.exec();
    if (outcome.failure) {
        std::fprintf(stderr, "google-sign-in: %s\n", outcome.failure->c_str());
        return 1;
    }
    if (!outcome.account) {
        std::puts("no account: the browser refused, or nothing came back in time");
        return 1;
    }
    // Whether the tokens came, never the tokens.
    std::printf("identity token: %s\naccess token: %s\ne-mail present: %s\n", outcome.account->idToken ? "yes" : "no",
        outcome.account->accessToken ? "yes" : "no", outcome.account->email.isEmpty() ? "no" : "yes");
    return 0;
}

// Constructing this adds its address to the registry in main.cpp before main() runs, so it has to
// live as long as the program. Needs::Gui makes main() create a QApplication instead of a
// QCoreApplication.
const ToolCommand googleSignInCommand("google-sign-in", "google-sign-in [--client-id ID] [--resources DIR]",
    "Runs the desktop Google sign-in in the browser and says whether an identity and an access token came back.",
    {{"--client-id ID", "the Google client identifier; the bundle's configuration when left out"},
        {"--resources DIR", "the bundle's resources folder (default: the one beside the program)"}},
    runGoogleSignIn, ToolCommand::Needs::Gui);

} // namespace
