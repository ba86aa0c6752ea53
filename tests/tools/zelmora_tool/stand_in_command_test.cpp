#include "app/platform/http/qt_http_client.h"
#include "tests/support/network_task.h"
#include "tests/support/test_paths.h"
#include "tests/tools/zelmora_tool/tool_run.h"
#include "tools/stand_in/backend_stand_in.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

// A person starts the stand-in, points a client trusting the authority file it wrote at the address it printed, and
// stops it with a signal.
TEST(StandInCommand, ServesTheCatalogueUntilStoppedAndWritesItsAuthority)
{
    QTemporaryDir folder;
    QProcess tool;
    // The certificate file is written to the working folder, so a temporary one keeps it apart
    // from other runs and lets the test find it below.
    tool.setWorkingDirectory(folder.path());
    const QString voice = testPaths::build(QStringLiteral("test-models/tts_tiny.vspl"));
    tool.start(testPaths::build(QStringLiteral("bin/zelmora-tool")),
        {QStringLiteral("stand-in"), QStringLiteral("--voice"), voice});
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    // Output may arrive in fragments, so it is gathered until the closing words of the banner are
    // in; an early exit of the tool or 30 seconds without them ends the loop, and the match below
    // then fails with the output shown.
    while (!out.contains("Ctrl+C") && !deadline.hasExpired() && tool.state() == QProcess::Running) {
        tool.waitForReadyRead(1000);
        out += tool.readAllStandardOutput();
    }
    const QRegularExpressionMatch serving
        = QRegularExpression(QStringLiteral("serving https://api\\.zelmora\\.test:(\\d+) "))
              .match(QString::fromUtf8(out));
    ASSERT_TRUE(serving.hasMatch()) << out.toStdString() << tool.readAllStandardError().toStdString();
    const int port = serving.captured(1).toInt();

    QFile authority(folder.filePath(QStringLiteral("zelmora-stand-in-ca.pem")));
    ASSERT_TRUE(authority.open(QIODevice::ReadOnly));
    HttpClientOptions options;
    options.extraCaCertificatesPem = {authority.readAll()};
    // The connection goes to the loopback port while the URL keeps the public host name, so the
    // certificate is checked against api.zelmora.test.
    options.resolver = [port](const QString &, int) { return std::optional<HostOverride>({"127.0.0.1", port}); };
    QtHttpClient client(options);
    const HttpResponse books
        = runNetworkTask(client.get(QUrl(QStringLiteral("https://api.zelmora.test:%1/api/Books").arg(port))));
    EXPECT_EQ(books.status, 200);
    EXPECT_TRUE(books.body.contains("stand-in-abai-zholy"));
    // The voice's release record, and its archive byte for byte.
    const HttpResponse voices = runNetworkTask(
        client.get(QUrl(QStringLiteral("https://api.zelmora.test:%1/api/downloads/models/commands").arg(port))));
    EXPECT_EQ(voices.status, 200);
    EXPECT_TRUE(voices.body.contains("zelmora-tts-v1")) << voices.body.toStdString();
    QFile archive(voice);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // Takes the first id in the reply, which the download path then needs.
    const QRegularExpressionMatch id
        = QRegularExpression(QStringLiteral("\"id\":\"([^\"]+)\"")).match(QString::fromUtf8(voices.body));
    ASSERT_TRUE(id.hasMatch()) << voices.body.toStdString();
    const HttpResponse download = runNetworkTask(client.get(QUrl(
        QStringLiteral("https://api.zelmora.test:%1/api/downloads/models/download/%2").arg(port).arg(id.captured(1)))));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, archive.readAll());

    // On Unix terminate() sends SIGTERM, whose default action would kill the process; exit code 0
    // and the closing line show that the tool handled it.
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_TRUE(tool.readAllStandardOutput().contains("stopped"));
}

TEST(StandInCommand, RefusesAPortThatIsNoNumberAMissingSeedFolderAndAMissingVoice)
{
    const struct {
        const char *name;
        QStringList args;
        const char *error;
    } rows[] = {
        {"port", {"stand-in", "--port", "https"}, "--port takes a port number"},
        {"seed", {"stand-in", "--seed", "/nonexistent/seed"}, "no folder /nonexistent/seed"},
        {"voice", {"stand-in", "--voice", "/nonexistent/voice.vspl"}, "cannot read the voice /nonexistent/voice.vspl"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // An argument that was accepted would leave the tool serving, and the 30-second wait in
        // runTool would then report a failure.
        const ToolRun run = runTool(row.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(row.error)) << run.err.toStdString();
    }
}
