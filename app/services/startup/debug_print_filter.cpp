#include "app/services/startup/debug_print_filter.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<QtMessageHandler> previousHandler {nullptr};
std::atomic<DebugPrintFilter::Build> installedBuild {DebugPrintFilter::Build::Release};
std::atomic<bool> installed {false};
// A failure met while the handler reports one goes to the console, not round again.
thread_local bool reporting = false;

void forward(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

bool isCategory(const char *category, const char *name)
{
    return category != nullptr && std::strcmp(category, name) == 0;
}

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

DebugPrintFilter::Route DebugPrintFilter::route(QtMsgType type, const char *category, Build build)
{
    if (isCategory(category, GlobalErrorHandler::kConsoleCategory) || isCategory(category, kHostCategory))
        return Route::Forward;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        return Route::ReportError;
    if (build == Build::Release || type == QtDebugMsg || type == QtInfoMsg)
        return Route::Discard;
    return Route::Forward;
}

DebugPrintFilter::Build DebugPrintFilter::currentBuild()
{
#ifdef NDEBUG
    return Build::Release;
#else
    return Build::Development;
#endif
}

void DebugPrintFilter::install(Build build)
{
    installedBuild = build;
    if (installed.exchange(true))
        return; // installed already: only the build changes
    previousHandler = qInstallMessageHandler(&DebugPrintFilter::handleMessage);
}

void DebugPrintFilter::uninstall()
{
    if (!installed.exchange(false))
        return;
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

void DebugPrintFilter::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    switch (route(type, context.category, installedBuild.load())) {
    case Route::Discard:
        return;
    case Route::Forward:
        forward(type, context, message);
        return;
    case Route::ReportError:
        reportError(type, context, message);
        return;
    }
}

void DebugPrintFilter::reportError(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    GlobalErrorHandler *handler = GlobalErrorHandler::instance();
    QCoreApplication *application = QCoreApplication::instance();
    if (handler == nullptr || application == nullptr || reporting) {
        forward(type, context, message); // nobody to report to: at least the console has it
        return;
    }
    if (type == QtFatalMsg) {
        // The process ends when this returns: the handler takes it now, where it can.
        if (!onMainThread()) {
            forward(type, context, message);
            return;
        }
        reporting = true;
        handler->handleToolkitError(message);
        reporting = false;
        return;
    }
    // Reported on the main thread's next turn: the message may come from any thread, and from deep inside the
    // toolkit, where starting a report is not safe.
    threadHandOff::post(application, [message]() {
        if (GlobalErrorHandler *current = GlobalErrorHandler::instance())
            current->handleToolkitError(message);
    });
}
