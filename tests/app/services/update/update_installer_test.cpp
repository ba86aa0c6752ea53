/*
 * Runs release downloads against a fake HTTP client, a fake clock and a temporary folder. The
 * installer builds an ordered list of sources from the API origins and the update's own URL, then
 * tries them until one yields a file with the announced digest. The fixture records the probed
 * URLs and the progress values, so tests can check which sources were touched as well as what
 * reached the disk.
 */
#include "app/config/api_config.h"
#include "app/services/update/linux_update_installer.h"
#include "app/services/update/macos_update_installer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kPrimarySource = u"https://api.zelmora.kz/api/app/updates/download"_s;
const QString kRegionalSource = u"https://203.0.113.10/api/app/updates/download"_s;
const QString kOutsideSource = u"https://cdn.example.org/Zelmora.dmg"_s;

QByteArray releaseBytes()
{
    // The size is 1 MiB plus 4 bytes, so the body does not divide evenly into the 262144-byte
    // pieces used below.
    return QByteArray(1048576, 'z') + "tail";
}

QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

FakeHttpAnswer fileAnswer(const QByteArray &bytes, QByteArray type = "application/octet-stream")
{
    FakeHttpAnswer answer = FakeHttpAnswer::status(
        200, {}, {{"Content-Type", type}, {"Content-Length", QByteArray::number(bytes.size())}});
    // Splits the body as a network would deliver it: releaseBytes() gives four full pieces and a
    // last one of 4 bytes. mid() shortens the final piece by itself, and an empty body gives no
    // pieces.
    for (qsizetype at = 0; at < bytes.size(); at += 262144)
        answer.pieces.append(bytes.mid(at, 262144));
    return answer;
}

class UpdateInstallerTest : public testing::Test {
protected:
    // The lambdas capture the fixture and read its members when called, so an installer made from
    // this context must not outlive the fixture.
    UpdateInstaller::Context context()
    {
        return UpdateInstaller::Context {
            api,
            [this](QString url) -> QCoro::Task<DownloadServerChoice> {
                // Answers with the URL it was given, so probing leaves the source as it is and
                // only leaves a trace in probedUrls.
                probedUrls.append(url);
                co_return DownloadServerChoice {url, QString(), {}};
            },
            [this] { return http; },
            [this]() -> QCoro::Task<std::optional<QString>> { co_return updates.path(); },
        };
    }

    UpdateInfo info(QString sha256) const
    {
        UpdateInfo update;
        update.version = u"2.5.0"_s;
        update.buildNumber = 3;
        update.downloadUrl = kOutsideSource;
        update.sha256 = std::move(sha256);
        return update;
    }

    std::optional<QString> download(const UpdateInfo &update)
    {
        return runTask(clock, installer.download(update, [this](double fraction) { progress.push_back(fraction); }));
    }

    // The installer is declared last because its initialiser calls context(), which needs the
    // members above to be constructed already.
    FakeClock clock;
    ApiConfig api {ApiSettings {}};
    QTemporaryDir updates;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    QStringList probedUrls;
    std::vector<double> progress;
    // The image check passes, so the size and digest decide.
    MacosUpdateInstaller installer {context(), [] {
                                        MacosUpdateInstaller::Programs programs;
                                        programs.hdiutil = u"/bin/true"_s;
                                        return programs;
                                    }()};
};

} // namespace

TEST_F(UpdateInstallerTest, NamesTheReleaseFileAfterVersionAndBuild)
{
    UpdateInfo update;
    update.version = u"2.5.0 beta/1"_s;
    update.buildNumber = 12;
    // The space and the slash both become underscores; a slash left in would turn the name into a
    // path with a subfolder. Build 0 counts as no build and drops the suffix.
    EXPECT_EQ(installer.releaseFileName(update), u"Zelmora-2.5.0_beta_1-12.dmg"_s);
    update.buildNumber = 0;
    EXPECT_EQ(installer.releaseFileName(update), u"Zelmora-2.5.0_beta_1.dmg"_s);
    LinuxUpdateInstaller linux {context()};
    update.buildNumber = 7;
    EXPECT_EQ(linux.releaseFileName(update), u"Zelmora-2.5.0_beta_1-7.tar.gz"_s);
}

TEST_F(UpdateInstallerTest, SourcesAreTheVersionAddressOnEveryHttpsOriginThenTheUpdatesOwnUrl)
{
    UpdateInfo update = info(u"ab"_s);
    update.version = u" 2.5.0 beta "_s;
    LinuxUpdateInstaller linux {context()};

    // The version is trimmed before it is encoded, so only the inner space becomes %20.
    EXPECT_EQ(linux.downloadCandidates(update),
        (QStringList {kPrimarySource + u"?version=2.5.0%20beta&platform=linux"_s,
            kRegionalSource + u"?version=2.5.0%20beta&platform=linux"_s, kOutsideSource}));
    update.version.clear();
    update.downloadUrl = u"http://cdn.example.org/Zelmora.tar.gz"_s;
    // Without a version there is no address to build on the API origins, and the plain http URL is
    // refused, so no source remains.
    EXPECT_TRUE(linux.downloadCandidates(update).isEmpty());
}

TEST_F(UpdateInstallerTest, RejectsAnErrorPageAndTakesTheNextSource)
{
    const QByteArray bytes = releaseBytes();
    http->answer("GET", kPrimarySource, fileAnswer(QByteArray(4096, '<'), "text/html"));
    http->answer("GET", kRegionalSource, fileAnswer(bytes));

    // The upper-case digest must still match, although digestOf() writes lower-case hex.
    const std::optional<QString> file = download(info(digestOf(bytes).toUpper()));

    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, updates.path() + u"/Zelmora-2.5.0-3.dmg"_s);
    QFile written(*file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    EXPECT_TRUE(http->requests("GET", kOutsideSource).empty());
    // Only the first candidate was probed; the regional source was then used without a probe of
    // its own.
    EXPECT_EQ(probedUrls, QStringList {kPrimarySource + u"?version=2.5.0&platform=macos"_s});
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(UpdateInstallerTest, DigestMismatchOrNoDigestGivesNoFile)
{
    const QByteArray bytes = releaseBytes();
    http->answer("GET", kPrimarySource, fileAnswer(bytes));
    http->answer("GET", kRegionalSource, fileAnswer(bytes));
    http->answer("GET", kOutsideSource, fileAnswer(bytes));

    EXPECT_EQ(download(info(digestOf("something else"))), std::nullopt);
    // A wrong digest rejects one source, not the whole download: all three are fetched before it
    // gives up.
    EXPECT_EQ(http->requests().size(), 3u);
    EXPECT_FALSE(QFile::exists(updates.path() + u"/Zelmora-2.5.0-3.dmg"_s));

    EXPECT_EQ(download(info(u"  "_s)), std::nullopt);
    // The count covers both downloads, so staying at 3 shows that a blank digest is refused before
    // any request is sent.
    EXPECT_EQ(http->requests().size(), 3u);
}

TEST_F(UpdateInstallerTest, CancelDuringTheSecondSourceLeavesTheThirdUntried)
{
    http->answer("GET", kPrimarySource, FakeHttpAnswer::status(404));
    FakeHttpAnswer held = fileAnswer(releaseBytes());
    // The held answer keeps the second download open, so the cancellation at one second of fake
    // time arrives while it is in progress.
    held.held = true;
    http->answer("GET", kRegionalSource, held);
    http->answer("GET", kOutsideSource, fileAnswer(releaseBytes()));
    const ClockTimer cancel = clock.singleShot(1s, [this] { installer.cancelActiveDownload(); });

    EXPECT_EQ(download(info(digestOf(releaseBytes()))), std::nullopt);

    EXPECT_EQ(http->requests("GET", kRegionalSource).size(), 1u);
    EXPECT_TRUE(http->requests("GET", kOutsideSource).empty());
    // The cancelled transfer must not leave a partial file behind either.
    EXPECT_TRUE(QDir(updates.path()).isEmpty());
}
