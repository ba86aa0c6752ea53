// zelmora-tool stand-in: serves the tests' loopback HTTPS back end with its seeded catalogue, for trying the
// program by hand.
#include "app/platform/files/asset_bundle.h"
#include "tool_command.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Read end first, write end second. It is global because a signal handler receives nothing but the
// signal number; both ends are -1 until runStandIn opens the pipe.
int g_stopPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed but write() is. The byte's value does not
// matter: its arrival wakes the notifier in runStandIn, which quits the application from the event
// loop.
void requestStop(int)
{
    const char byte = 0;
    (void)!write(g_stopPipe[1], &byte, 1);
}

// Returns 2 for arguments it cannot use, including a missing seed folder or an unreadable voice, 1
// when the server, the certificate file or the pipe fails, and 0 once it has been stopped.
int runStandIn(const std::vector<std::string> &args)
{
    // Zero stands for "let the system pick" and is reached by leaving --port out; an explicit
    // --port 0 is refused below.
    int port = 0;
    QString seed;
    QString voice;
    // Empty means that misbehave is not called at all. This differs from --misbehave 0, which sets
    // up the faults with a share of zero.
    std::optional<double> share;
    quint64 faultSeed = 1;
    StandInFaultKinds kinds = StandInFaultKinds::both;
    for (size_t i = 0; i < args.size(); ++i) {
        // Each flag is matched together with the test for a following value, so a flag that comes
        // last without one ends in the unknown-argument branch and returns 2.
        if (args[i] == "--port" && i + 1 < args.size()) {
            bool ok = false;
            port = QString::fromStdString(args[++i]).toInt(&ok);
            if (!ok || port <= 0 || port > 65535) {
                std::fputs("stand-in: --port takes a port number\n", stderr);
                return 2;
            }
        } else if (args[i] == "--seed" && i + 1 < args.size()) {
            seed = QString::fromStdString(args[++i]);
        } else if (args[i] == "--voice" && i + 1 < args.size()) {
            voice = QString::fromStdString(args[++i]);
        } else if (args[i] == "--misbehave" && i + 1 < args.size()) {
            bool ok = false;
            share = QString::fromStdString(args[++i]).toDouble(&ok);
            if (!ok || *share < 0 || *share > 1) {
                std::fputs("stand-in: --misbehave takes a share from 0 to 1\n", stderr);
                return 2;
            }
        } else if (args[i] == "--misbehave-seed" && i + 1 < args.size()) {
            bool ok = false;
            faultSeed = QString::fromStdString(args[++i]).toULongLong(&ok);
            if (!ok) {
                std::fputs("stand-in: --misbehave-seed takes a whole number\n", stderr);
                return 2;
            }
        } else if (args[i] == "--misbehave-kinds" && i + 1 < args.size()) {
            const std::string &named = args[++i];
            if (named == "transport") {
                kinds = StandInFaultKinds::transport;
            } else if (named == "content") {
                kinds = StandInFaultKinds::content;
            } else if (named == "both") {
                kinds = StandInFaultKinds::both;
            } else {
                std::fputs("stand-in: --misbehave-kinds takes transport, content or both\n", stderr);
                return 2;
            }
        } else {
            std::fprintf(stderr, "stand-in: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    // Declared before backEnd, so that it is destroyed after the server it is attached to by
    // serve().
    StandInCatalogue catalogue(AssetBundle::root());
    if (!seed.isEmpty()) {
        if (!QDir(seed).exists()) {
            std::fprintf(stderr, "stand-in: no folder %s\n", qPrintable(seed));
            return 2;
        }
        // addSeedFolder does its work while the arguments of this print are evaluated; the number
        // it returns is the file count shown.
        std::printf("stand-in: %d files from %s\n", catalogue.addSeedFolder(seed), qPrintable(seed));
    }
    if (!voice.isEmpty()) {
        if (!catalogue.addVoice(voice)) {
            std::fprintf(stderr, "stand-in: cannot read the voice %s\n", qPrintable(voice));
            return 2;
        }
        std::printf("stand-in: offers the voice %s for read-aloud\n", qPrintable(voice));
    }
    std::unique_ptr<BackendStandIn> backEnd;
    try {
        // Held by pointer so that the server can be built inside the try block, where a
        // constructor failure becomes a message and exit code 1, and still live until the function
        // returns.
        backEnd = std::make_unique<BackendStandIn>(QStringList {BackendStandIn::kDefaultHost}, port);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "stand-in: %s\n", error.what());
        return 1;
    }
    catalogue.serve(*backEnd);
    if (share) {
        backEnd->misbehave(StandInMisbehaviour(*share, faultSeed, kinds));
        const char *const named = kinds == StandInFaultKinds::transport ? "of delivery"
            : kinds == StandInFaultKinds::content                       ? "of content"
                                                                        : "of delivery or content";
        // The share is shown as a rounded percentage: 0.25 prints as 25%, and 0.004 prints as 0%
        // although some requests may still fail.
        std::printf("stand-in: answers about %.0f%% of requests with a fault %s, seed %llu\n", *share * 100, named,
            static_cast<unsigned long long>(faultSeed));
    }

    // The authority is made for this run: the program trusts it only once it is added to the system's store.
    const QString caPath = QDir::current().absoluteFilePath(QStringLiteral("zelmora-stand-in-ca.pem"));
    // Goes into the folder the command was started from. Opening for writing replaces the
    // certificate of an earlier run, which would not match the authority of this one.
    QFile ca(caPath);
    if (!ca.open(QIODevice::WriteOnly) || ca.write(backEnd->caCertificatePem()) < 0) {
        std::fprintf(stderr, "stand-in: cannot write %s\n", qPrintable(caPath));
        return 1;
    }
    ca.close();
    // Asks the server for its port instead of printing the local variable, which is still 0 when
    // the system picked one.
    std::printf("stand-in: serving https://%s:%d on 127.0.0.1 (%lld books; sign in as %s / %s)\n",
        qPrintable(BackendStandIn::kDefaultHost), backEnd->port(), qlonglong(catalogue.bookIds().size()),
        qPrintable(StandInCatalogue::kUsername), qPrintable(StandInCatalogue::kPassword));
    std::printf("stand-in: its certificate authority is %s\n", qPrintable(caPath));
    std::puts("stand-in: Ctrl+C stops it");
    // Output to a pipe or file is buffered in full, and exec below blocks until the stop. Without
    // the flush, a script waiting for the address would not see it.
    std::fflush(stdout);

    // The pipe, the notifier and the signal handlers must be set up in this order: a handler
    // installed earlier could write to descriptor -1 and the stop would be lost.
    if (pipe(g_stopPipe) != 0)
        return 1;
    QSocketNotifier stop(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    // Until here Ctrl+C has its default effect and ends the process at once; from here on it
    // leaves through the event loop, so the locals are destroyed and the last message is printed.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // The event loop has to run for the notifier to fire. It returns after requestStop has written
    // its byte and the notifier has called quit.
    QCoreApplication::exec();
    std::puts("stand-in: stopped");
    return 0;
}

// The flags listed here are text for the help. runStandIn parses the arguments itself, so a new
// flag has to be added in both places, and the defaults named here have to match its local
// variables.
const ToolCommand standInCommand("stand-in",
    "stand-in [--port N] [--seed DIR] [--voice FILE] [--misbehave SHARE [--misbehave-seed N] [--misbehave-kinds K]]",
    "Serves the loopback HTTPS back-end stand-in of the tests, seeded with a small catalogue (books with segments, "
    "covers, pictures, a timeline and narration, two categories, articles, a user with a password) and a dubbing "
    "server whose jobs ready a few more passages each time their status is asked, until stopped.",
    {{"--port N", "the loopback port to listen on; unset, one the system picks"},
        {"--seed DIR", "files served at their paths under DIR over the catalogue (api/Books.json answers /api/Books)"},
        {"--voice FILE",
            "a voice archive (.vspl, such as the build's test-models/tts_tiny.vspl) offered as the "
            "read-aloud voice to download"},
        {"--misbehave SHARE",
            "answers that share of requests (0 to 1) with faults: 500, 503 with Retry-After, 401, an HTML page, a "
            "body cut in the middle, a slow trickle, a reset connection or a delay past the client's time limit; "
            "or a whole answer with spoiled content: identifiers with \"../\", \"%2e%2e\", \"/\", a NUL or 10,000 "
            "characters, another id than the one asked for, numbers negative, 1e18 or NaN, status words in another "
            "case, lists of 100,000 items, a string for a number and the reverse, addresses of other schemes"},
        {"--misbehave-seed N", "which requests fail and how; the same seed repeats the same faults (default 1)"},
        {"--misbehave-kinds K", "transport (delivery faults only), content (spoiled answers only) or both (default)"}},
    runStandIn);

} // namespace
