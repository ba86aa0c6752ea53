// Entry of every test program: a private HOME and XDG folders, an offscreen application object.
#include "app/utils/async/process_shutdown.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "engine/engine_application.h"
#include "tests/support/program_clock.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// ONNX Runtime leaks a few small objects of its own (environment set-up, a run stopped by its terminate flag);
// LeakSanitizer would fail every test program that makes a session in a -DZELMORA_ASAN=ON build.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libonnxruntime.so\n";
}
#endif

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_RUNTIME_DIR", root + "/.runtime");
    qputenv("TMPDIR", root + "/tmp");
    QDir().mkpath(home.path() + "/tmp");
    QDir().mkpath(home.path() + "/.runtime");
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(
        home.path() + "/.runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QStandardPaths::setTestModeEnabled(false);
    // As the program does: the web view's engine, loaded late, shares GL contexts from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    EngineApplication app(argc, argv); // the program's own application object
    QApplication::setOrganizationName("ZelmoraTest");
    QApplication::setApplicationName("Zelmora");
    // As the program's owner does at its start.
    SnackBarHost::setClock(&programClock());
    const int result = RUN_ALL_TESTS();
    // As the program does at its end: work the tests' process-wide services left waiting unwinds.
    processShutdown::run();
    return result;
}
