// Time from process start to the start-up report of Zelmora (home screen drawn), next to a bare Qt window
// program's time from process start to its first frame. Both run offscreen as fresh processes; the bare window is
// this program started again with --bare-window.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

QString selfPath;

// Writes the file and leaves once its first frame is painted.
class BareWindow : public QWidget {
public:
    explicit BareWindow(QString reportPath)
        : m_reportPath(std::move(reportPath))
    {
        resize(1200, 800);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_done)
            return;
        m_done = true;
        QTimer::singleShot(0, this, [this]() {
            QFile file(m_reportPath);
            if (file.open(QIODevice::WriteOnly))
                file.write("{}");
            file.close();
            QCoreApplication::quit();
        });
    }

private:
    QString m_reportPath;
    bool m_done = false;
};

int runBareWindow(int argc, char **argv, const char *reportPath)
{
    QApplication application(argc, argv);
    BareWindow window(QString::fromLocal8Bit(reportPath));
    window.show();
    return application.exec();
}

// Starts the program and measures until the report file is in place; the process is then left to quit.
void measureUntilReport(benchmark::State &state, const QString &program, const QStringList &arguments, bool smoke)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.json"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), dir.path());
        if (smoke) {
            environment.insert(QStringLiteral("ZELMORA_STARTUP_SMOKE_REPORT"), report);
            environment.insert(QStringLiteral("ZELMORA_QUIT_AFTER_REPORT"), QStringLiteral("1"));
        }
        process.setProcessEnvironment(environment);
        QElapsedTimer elapsed;
        elapsed.start();
        process.start(program, smoke ? arguments : arguments + QStringList {report});
        while (!QFileInfo::exists(report) && process.state() != QProcess::NotRunning)
            QThread::usleep(500);
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        if (!QFileInfo::exists(report)) {
            state.SkipWithError("the program ended without a report");
            break;
        }
        state.SetIterationTime(seconds);
        process.waitForFinished(60000);
    }
}

void BM_ZelmoraStartToReport(benchmark::State &state)
{
    const QString program = QStringLiteral(ZELMORA_BUILD_DIR "/bin/Zelmora");
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("build/bin/Zelmora is missing: build the Zelmora target");
        return;
    }
    measureUntilReport(state, program, {}, true);
}
BENCHMARK(BM_ZelmoraStartToReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareQtWindowStartToFirstFrame(benchmark::State &state)
{
    measureUntilReport(state, selfPath, {QStringLiteral("--bare-window")}, false);
}
BENCHMARK(BM_BareQtWindowStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--bare-window") == 0)
        return runBareWindow(argc, argv, argv[2]);
    QCoreApplication application(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
