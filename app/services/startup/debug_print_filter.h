#pragma once

#include <QString>
#include <QtGlobal>

// Where start-up sends the toolkit's and the library's messages. Debug text of the library is never written; a
// release build writes no toolkit message at all. Critical and fatal messages are failures, handed to the global
// error handler, whose own console dump is let through, as are the host program's log lines.
class DebugPrintFilter {
public:
    enum class Build { Release, Development };
    enum class Route { Discard, Forward, ReportError };

    // The host program's category: its log is not the library's debug text.
    static constexpr const char *kHostCategory = "zelmora.host";

    static Route route(QtMsgType type, const char *category, Build build);
    // This program's build: Release unless built for debugging.
    static Build currentBuild();

    // Replaces the process's message handler; what is forwarded goes to the handler it replaced.
    static void install(Build build = currentBuild());
    // Puts the replaced handler back (tests).
    static void uninstall();

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static void reportError(QtMsgType type, const QMessageLogContext &context, const QString &message);
};
