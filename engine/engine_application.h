#pragma once

#include <QApplication>
#include <functional>

// Runs one event delivery (the base notify) and answers what it answered.
using EventDeliveryGuard = bool (*)(const std::function<bool()> &deliver);

// The program's application object. Every event delivery goes through the guard App installs (its error handler,
// which turns an exception escaping a slot, timer or event handler into a report instead of ending the process).
// App reaches it through AppLaunch, since App carries its own copy of the engine's code.
class EngineApplication : public QApplication {
public:
    EngineApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Null removes the guard. Any thread; takes effect from the next delivery.
    static void setEventDeliveryGuard(EventDeliveryGuard guard);

    // Qt sets the C library's locale from the environment, so in a Kazakh or Russian locale printf and strtod, and
    // FFmpeg's option and expression parsers in this process, would write and read "1,5". Numbers the C library
    // handles go back to the C locale's point; what a person reads is formatted through QLocale, which keeps its own.
    static void keepCNumbers();
};
