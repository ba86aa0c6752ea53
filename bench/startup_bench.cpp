// Time from process start to the start-up report of Zelmora (home screen drawn), against a bare Qt window
// program's time from process start to its first frame, and their ratio. Both run offscreen as fresh processes,
// alternately; the bare window is this program started again with --bare-window.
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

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

// Starts the program and answers the seconds until the report file is in place (none when it ended without one);
// the process is then left to quit.
std::optional<double> secondsUntilReport(const QString &program, const QStringList &arguments, bool smoke)
{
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
    const bool reported = QFileInfo::exists(report);
    process.waitForFinished(60000);
    return reported ? std::optional<double>(seconds) : std::nullopt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Zelmora from process start to its start-up report (home screen drawn), paired run by run with a bare Qt window
// program from process start to its first frame, so a busy machine slows both alike. The figure is the ratio of
// the medians; the target is at most 2.
void BM_ZelmoraStartToReportAgainstBareWindow(benchmark::State &state)
{
    const QString program = QStringLiteral(ZELMORA_BUILD_DIR "/bin/Zelmora");
    if (!QFileInfo::exists(program)) {
        state.SkipWithError("build/bin/Zelmora is missing: build the Zelmora target");
        return;
    }
    const QStringList bare {QStringLiteral("--bare-window")};
    // One untimed run of each, so both start from warm file caches.
    secondsUntilReport(program, {}, true);
    secondsUntilReport(selfPath, bare, false);
    std::vector<double> zelmora;
    std::vector<double> window;
    for (auto _ : state) {
        const std::optional<double> bareSeconds = secondsUntilReport(selfPath, bare, false);
        const std::optional<double> zelmoraSeconds = secondsUntilReport(program, {}, true);
        if (!bareSeconds || !zelmoraSeconds) {
            state.SkipWithError("a program ended without a report");
            return;
        }
        window.push_back(*bareSeconds);
        zelmora.push_back(*zelmoraSeconds);
        state.SetIterationTime(*zelmoraSeconds);
    }
    const double ratio = median(zelmora) / median(window);
    state.counters["zelmora_ms"] = median(zelmora) * 1000;
    state.counters["bare_window_ms"] = median(window) * 1000;
    state.counters["ratio"] = ratio;
    state.counters["target_ratio"] = 2;
    std::printf("start-up to report: %.0f ms; bare window to first frame: %.0f ms; ratio %.2f (target at most 2)\n",
        median(zelmora) * 1000, median(window) * 1000, ratio);
}
BENCHMARK(BM_ZelmoraStartToReportAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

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
