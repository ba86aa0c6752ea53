#include "app/config/api_settings.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/speech_models/speech_model_texts.h"
#include "app/services/speech_models/zelmora_tts_model_service.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/app/services/speech_models/spoiled_model_answers.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kCommands = u"/api/downloads/models/commands"_s;
const QString kDownload = u"/api/downloads/models/download/"_s;

// A release together with the bytes it describes; its size and digest hold for exactly this
// archive, so neither may be changed alone.
struct SynthesisFixture {
    ZelmoraTtsModelRelease release;
    QByteArray archive;
};

// The digit marks both the archive and the id, so models made with different digits differ in id
// and digest but not in size. With '2' the id is thirty-two twos and the last archive byte is '2'.
SynthesisFixture synthesis(char digit, const QString &version)
{
    QByteArray archive = modelArchiveBytes(4096);
    // Only the last of the 4096 bytes changes, which leaves the magic at the front and the size as
    // they were. It has to happen before the digest is taken below, or the release would not match
    // its archive.
    archive[4095] = digit;
    ZelmoraTtsModelRelease release;
    release.id = QString(32, QChar::fromLatin1(digit));
    release.version = version;
    release.sizeBytes = archive.size();
    release.sha256 = sha256Of(archive);
    return {release, archive};
}

// The catalogue answer offering one release. With the defaults it has revision 3 and no command,
// and leaves the automatic update switch out altogether; the switch is written only to turn
// updates off, so the other tests also cover an answer without that field.
QByteArray commandsAnswer(
    const SynthesisFixture &model, qint64 revision = 3, bool autoUpdate = true, const std::string &commandId = {})
{
    ordered_json release = model.release.toJson();
    release["family"] = "zelmora-tts";
    ordered_json root = {{"success", true}, {"catalogRevision", revision}, {"activeModels", {release}}};
    if (!autoUpdate)
        root["autoUpdateEnabled"] = false;
    // The command carries the same release as the active models but spells the family with
    // capitals, so a test that expects its acknowledgement also shows that this spelling does not
    // stop a command.
    if (!commandId.empty())
        root["commands"] = {{{"family", "Zelmora-TTS"}, {"commandId", commandId}, {"release", release}}};
    return QByteArray::fromStdString(json::compact(root));
}

class ZelmoraTtsModelServiceTest : public testing::Test {
protected:
    ZelmoraTtsModelServiceTest()
        : m_previousSettings(ApiSettings::current())
    {
        ApiSettings settings;
        settings.primaryBaseUrl = u"https://api.zelmora.kz"_s;
        ApiSettings::install(settings);
        client = std::make_shared<QtHttpClient>(standIn.clientOptions());
    }
    // Puts the saved settings back, so that tests run later in the same process do not inherit
    // this host.
    ~ZelmoraTtsModelServiceTest() override { ApiSettings::install(m_previousSettings); }

    // The application's built-in voice: the manifest and the archive the host copies.
    void shipBuiltIn(const SynthesisFixture &model, qint64 revision = 1)
    {
        // The manifest is the release's own fields with the revision beside them at the top level,
        // not a nested release. The default revision 1 is lower than the 3 a catalogue answer
        // carries by default, so an offered release comes as the newer one.
        ordered_json manifest = model.release.toJson();
        manifest["catalogRevision"] = revision;
        writeTestFile(
            assets.filePath(u"assets/offline/tts/release.json"_s), QByteArray::fromStdString(json::compact(manifest)));
        writeTestFile(assets.filePath(u"assets/offline/tts/model.vspl"_s), model.archive);
    }

    // Each call gives a new service over the same folder, client and clock, with nothing carried
    // over in memory. The service must go before the fixture does, since its context points at the
    // fixture's clock and token.
    std::unique_ptr<ZelmoraTtsModelService> makeService()
    {
        ZelmoraTtsModelService::Context context;
        context.client = client;
        context.clock = &clock;
        // The path is captured by value, so the storage does not depend on the fixture for it.
        // Both tests and service then meet in the same temporary folder, which file() addresses.
        context.storage = std::make_unique<ZelmoraTtsModelStorage>(
            std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        // The token is read when the service asks for it, not when the service is made, so setting
        // the member to nullopt signs the user out for the next request.
        context.accessToken = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy = token;
            co_return copy;
        };
        context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> {
            co_return std::map<QString, QString> {{u"X-Device-ID"_s, u"dev_linux_1"_s}, {u"X-Install-ID"_s, u"i1"_s}};
        };
        context.deviceId = []() -> QCoro::Task<QString> { co_return u"dev_linux_1"_s; };
        const QString manifest = assets.filePath(u"assets/offline/tts/release.json"_s);
        // Without a manifest file the answer is nullopt, which stands for an application with no
        // built-in voice. A test gets that case simply by not calling shipBuiltIn.
        context.bundledManifest = [manifest]() -> std::optional<QByteArray> {
            return QFileInfo::exists(manifest) ? std::optional(readTestFile(manifest)) : std::nullopt;
        };
        const QString archive = assets.filePath(u"assets/offline/tts/model.vspl"_s);
        context.copyBundledArchive = [archive](QString destination) -> QCoro::Task<> {
            // QFile::copy does not overwrite: it answers false when the destination exists as well
            // as when the source is missing, and either one ends here as an exception.
            if (!QFile::copy(archive, destination))
                throw std::runtime_error("no bundled archive");
            co_return;
        };
        return std::make_unique<ZelmoraTtsModelService>(std::move(context));
    }

    // Runs a task to its end on the fake clock. T may also be void, since returning a void call's
    // result is allowed, so the same helper serves tasks with and without an answer.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        // Requests in flight are work the fake clock knows nothing of; this tells the runner that
        // some are still open while the task waits.
        options.outsideWorkPending = [this] { return client->activeRequestCount() > 0; };
        return runTask(clock, std::move(task), options);
    }

    // Routes the archive under the fixed download path and the release's id. The addresses inside
    // the release play no part, so a release can name others and still be served from here.
    void serve(const SynthesisFixture &model)
    {
        StandInAnswer archive;
        archive.body = model.archive;
        standIn.route("GET", kDownload + model.release.id, archive);
    }
    // Counts requests for any release under the download prefix since the last clearRequests(). A
    // download made in several ranges counts once for each request, so this is not a count of
    // installs.
    size_t downloads() const
    {
        size_t count = 0;
        for (const StandInRequest &request : standIn.requests())
            count += request.path.startsWith(kDownload) ? 1 : 0;
        return count;
    }
    // An empty name gives the service's folder itself, which is how the tests that go through
    // several rounds remove everything between them.
    QString file(const QString &name) const { return support.filePath(u"zelmora_tts_models/"_s + name); }

    ApiSettings m_previousSettings;
    // Declared before the client, which is built from its options, and therefore destroyed after
    // it.
    BackendStandIn standIn {{u"api.zelmora.kz"_s}};
    std::shared_ptr<QtHttpClient> client;
    FakeClock clock;
    QTemporaryDir support;
    QTemporaryDir assets;
    // Signed in by default; nullopt means signed out.
    std::optional<QString> token = u"token-1"_s;
};

} // namespace

TEST_F(ZelmoraTtsModelServiceTest, AFirstStartOfflineInstallsTheBuiltInModelWithoutAnError)
{
    const SynthesisFixture builtIn = synthesis('1', u"1.0.0"_s);
    shipBuiltIn(builtIn);
    standIn.route("GET", kCommands, StandInAnswer::text("unavailable", 503));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();

    // The catalogue answers 503, so the model can only come from the shipped files. The sync must
    // still end normally and, as checked below, leave no error to show.
    run(service->syncOnForeground());
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(service->installed()->release, builtIn.release);
    EXPECT_EQ(readTestFile(service->installed()->archivePath), builtIn.archive);
    EXPECT_EQ(service->error(), std::nullopt);
    // The name the copy has while it is being made; once the install is done it must be gone from
    // the folder.
    EXPECT_FALSE(QFileInfo::exists(file(builtIn.release.id + u".vspl.bundled.tmp"_s)));
    EXPECT_TRUE(run(service->isModelReady()));
    // Installed, a forced check asks nothing.
    standIn.clearRequests();
    run(service->checkForUpdates(true));
    EXPECT_TRUE(standIn.requests().empty());
}

TEST_F(ZelmoraTtsModelServiceTest, TheShippedVoiceIsInstalledOnAFirstStartWithoutAServer)
{
    // Takes the real manifest and archive from the source tree instead of generated ones, so the
    // shipped pair has to agree with itself in size and digest or the install fails here.
    const QByteArray manifest = readTestFile(testPaths::source(u"assets/offline/tts/release.json"_s));
    const QByteArray archive = readTestFile(testPaths::source(u"assets/offline/tts/model.vspl"_s));
    writeTestFile(assets.filePath(u"assets/offline/tts/release.json"_s), manifest);
    writeTestFile(assets.filePath(u"assets/offline/tts/model.vspl"_s), archive);
    standIn.route("GET", kCommands, StandInAnswer::text("unavailable", 503));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();

    run(service->syncOnForeground());
    ASSERT_TRUE(service->installed());
    // The expected release is parsed from the manifest just read, so shipping another voice needs
    // no change in this test.
    EXPECT_EQ(service->installed()->release, ZelmoraTtsModelRelease::fromJson(*json::parseBody(manifest)));
    EXPECT_EQ(readTestFile(service->installed()->archivePath), archive);
    EXPECT_EQ(service->error(), std::nullopt);
}

TEST_F(ZelmoraTtsModelServiceTest, OnlyAForcedCheckDownloadsForASignedOutUserOrWithAutomaticUpdatesOff)
{
    const SynthesisFixture offered = synthesis('2', u"1.1.0"_s);
    serve(offered);
    const struct {
        const char *name;
        bool signedIn;
        bool autoUpdate;
    } rows[] = {{"signedOut", false, true}, {"autoUpdateOff", true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the second row would start with the model the first one installed, and the
        // check that nothing is installed after a sync would fail.
        QDir(file({})).removeRecursively();
        standIn.clearRequests();
        token = row.signedIn ? std::optional(u"token-1"_s) : std::nullopt;
        standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(offered, 3, row.autoUpdate)));
        std::unique_ptr<ZelmoraTtsModelService> service = makeService(); // no built-in manifest: none

        run(service->syncOnForeground());
        EXPECT_FALSE(service->installed());
        EXPECT_EQ(downloads(), 0u);
        ASSERT_EQ(standIn.requests("GET", kCommands).size(), 1u);
        // A signed-out user still asks for the catalogue, only without the header; a signed-in one
        // must send it.
        EXPECT_EQ(standIn.requests("GET", kCommands)[0].headers.contains("Authorization"), row.signedIn);

        // Empty callbacks are allowed. This is the forced path: it downloads in both rows, where
        // the sync before it downloaded nothing.
        run(service->ensureInstalled({}, {}));
        ASSERT_TRUE(service->installed());
        EXPECT_EQ(service->installed()->release, offered.release);
        // The count runs from the clear at the top of the round, so 1 covers the sync and the
        // install together and shows that this small archive came in a single request.
        EXPECT_EQ(downloads(), 1u);
    }
}

// A catalogue is read no further than its first 64 entries: a release past them is not taken, one among them is;
// a catalogue of 100,000 entries (20 MB) is not read at all.
TEST_F(ZelmoraTtsModelServiceTest, ACatalogueIsReadNoFurtherThanItsFirstEntries)
{
    const SynthesisFixture offered = synthesis('2', u"1.1.0"_s);
    serve(offered);
    ordered_json release = offered.release.toJson();
    release["family"] = "zelmora-tts";
    // Positions count from zero: 63 is the 64th entry and is taken, 64 is the 65th and is not. The
    // huge catalogue has its release in the very first place, so there it is the answer's size
    // that keeps it out, not the position.
    const struct {
        const char *name;
        size_t entries;
        size_t offeredAt;
        bool installed;
    } rows[] = {{"offeredLast", 100, 63, true}, {"offeredPastTheFirst64", 100, 64, false},
        {"hugeCatalogue", 100'000, 0, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(file({})).removeRecursively();
        ordered_json entries = ordered_json::array();
        for (size_t entry = 0; entry < row.entries; ++entry) {
            // The filler entries have the right family but no version, size or digest, so none of
            // them can be installed in place of the offered release.
            entries.push_back(entry == row.offeredAt
                    ? release
                    : ordered_json {{"family", "zelmora-tts"}, {"id", "x"}, {"note", std::string(200, 'x')}});
        }
        standIn.route("GET", kCommands,
            StandInAnswer::json(QByteArray::fromStdString(
                json::compact({{"success", true}, {"catalogRevision", 3}, {"activeModels", entries}}))));
        std::unique_ptr<ZelmoraTtsModelService> service = makeService();
        try {
            run(service->ensureInstalled({}, {}));
        } catch (const std::exception &) {
            // none offered among what was read
        }
        // No built-in voice is shipped in this test, so an installed model can only have come from
        // the catalogue.
        EXPECT_EQ(service->installed().has_value(), row.installed);
    }
}

// A catalogue whose answer arrives whole but lies, in every way a misbehaving server spoils one: the voice on the
// device stays, or the offered one is installed as offered; what the service says is Kazakh; no file is named from
// the answer, none grows past what was offered, and the check ends.
TEST_F(ZelmoraTtsModelServiceTest, ASpoiledCatalogueKeepsTheVoiceOnTheDeviceAndSaysSoInKazakh)
{
    const SynthesisFixture builtIn = synthesis('1', u"1.0.0"_s);
    const SynthesisFixture offered = synthesis('2', u"1.1.0"_s);
    shipBuiltIn(builtIn);
    serve(offered);
    // The answer carries a command as well as the active model, so the faults also reach the
    // command's fields. Revision 4 is above the built-in voice's 1.
    const QByteArray catalogue = commandsAnswer(offered, 4, true, "cmd-1");
    standIn.route("POST", u"/api/downloads/models/commands/cmd-1/ack"_s, StandInAnswer::json("{}"));
    int replaced = 0;
    forEachSpoiledAnswer(catalogue, kCommands, [&](const QByteArray &spoiled) {
        // Each round starts from an empty folder and installs the built-in voice anew; a release
        // taken in an earlier round would otherwise count again in this one.
        QDir(file({})).removeRecursively();
        standIn.clearRequests();
        standIn.route("GET", kCommands, StandInAnswer::json(spoiled));
        std::unique_ptr<ZelmoraTtsModelService> service = makeService();

        run(service->syncOnForeground());
        run(service->checkForUpdates(true));
        // Inside the lambda a failed ASSERT leaves only this round, and the remaining rounds still
        // run. It also guards the dereferences below.
        ASSERT_TRUE(service->installed());
        EXPECT_TRUE(
            service->installed()->release == builtIn.release || service->installed()->release == offered.release)
            << service->installed()->release.id.left(80).toStdString();
        replaced += service->installed()->release == offered.release ? 1 : 0;
        expectKazakhWithoutTheAnswer(service->error());
        // Two checks, each at most its ranges and then the whole archive.
        EXPECT_LE(downloads(), 10u);
        expectOnlyOwnFiles(support.path(), support.filePath(u"zelmora_tts_models"_s), offered.archive.size());
    });
    // What a spoiled answer leaves whole is still taken: the rounds reach the download.
    EXPECT_GT(replaced, 0);
}

// A release whose addresses are named as servers name them (Cyrillic letters, spaces, percent escapes) installs
// from the fixed download path, and keeps its addresses as they were sent across a restart.
TEST_F(ZelmoraTtsModelServiceTest, AReleaseNamedAsServersNameItInstallsAndKeepsItsAddresses)
{
    SynthesisFixture offered = synthesis('6', u"1.4.0"_s);
    // Changed before the catalogue answer is built, so the server sends these names. Id, size and
    // digest stay as they were, and the archive still matches.
    offered.release.downloadPath = u"/uploads/models/Сынақ дауысы 1.vspl"_s;
    // The addresses mix a percent-escaped name with raw letters and spaces. None of them is routed
    // with the archive, so an install that succeeds got its bytes from the fixed path.
    offered.release.downloadUrls = {u"https://cdn.zelmora.kz/models/%D0%A1%D1%8B%D0%BD%D0%B0%D2%9B%201.vspl"_s,
        u"https://cdn.zelmora.kz/models/Сынақ дауысы 1.vspl"_s,
        u"https://api.zelmora.kz/uploads/models/Сынақ дауысы 1.vspl"_s};
    serve(offered);
    standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(offered)));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();

    run(service->ensureInstalled({}, {}));
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(service->installed()->release, offered.release);
    EXPECT_EQ(readTestFile(service->installed()->archivePath), offered.archive);
    EXPECT_EQ(standIn.requests("GET", kDownload + offered.release.id).size(), downloads());

    // The first service is gone before the second is made, so the two do not work in one folder at
    // the same time.
    service.reset();
    // With the catalogue unavailable and no built-in voice, the release compared below can only
    // come from what the first service stored, its addresses included.
    standIn.route("GET", kCommands, StandInAnswer::text("offline", 503));
    service = makeService();
    run(service->syncOnForeground());
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(service->installed()->release, offered.release);
}

TEST_F(ZelmoraTtsModelServiceTest, AnInstallReportsItsDownloadAndGivesBackWhatItsCallbacksHold)
{
    const SynthesisFixture offered = synthesis('2', u"1.1.0"_s);
    serve(offered);
    standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(offered)));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();
    // The reader's callbacks hold its life; an install once released what they held twice, and crashed.
    const auto held = std::make_shared<int>(0);
    QStringList statuses;
    double progress = 0;

    // Both callbacks hold a copy of the shared pointer. The count of 1 afterwards, with the
    // service still alive, shows that every copy of them was let go by the end of the install.
    run(service->ensureInstalled([held, &progress](double fraction) { progress = fraction; },
        [held, &statuses](const QString &status) { statuses.append(status); }));
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(progress, 1.0);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), SpeechModelTexts::ttsChecking);
}

TEST_F(ZelmoraTtsModelServiceTest, AcknowledgesDownloadingThenTheOutcomeInOrderAndNeverTheInstalledRelease)
{
    const SynthesisFixture builtIn = synthesis('1', u"1.0.0"_s);
    const SynthesisFixture offered = synthesis('3', u"1.2.0"_s);
    shipBuiltIn(builtIn);
    serve(offered);
    standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(offered, 4, true, "cmd 7")));
    // The space in the command's id stands unescaped here: the acknowledgements are looked up
    // under the decoded path.
    const QString ackPath = u"/api/downloads/models/commands/cmd 7/ack"_s;
    standIn.route("POST", ackPath, StandInAnswer::json("{}"));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();

    run(service->syncOnForeground());
    // Acknowledgements are awaited separately from the sync, so this has to come before the
    // recorded requests are read.
    run(service->acknowledgementsSent());
    EXPECT_EQ(service->installed()->release, offered.release);
    std::vector<std::string> statuses;
    for (const StandInRequest &request : standIn.requests("POST", ackPath)) {
        const ordered_json body = ordered_json::parse(request.body.toStdString());
        EXPECT_EQ(body["app"], "zelmora");
        EXPECT_EQ(body["platform"], "macos");
        EXPECT_EQ(body["deviceId"], "dev_linux_1");
        EXPECT_EQ(body["version"], "1.2.0");
        EXPECT_TRUE(body["error"].is_null());
        // The fixture is signed in at this point, so the header is missing because
        // acknowledgements go out without it, not for lack of a token.
        EXPECT_FALSE(request.headers.contains("Authorization"));
        statuses.push_back(body["status"].get<std::string>());
    }
    // The vector is compared in the order the requests arrived, so a swapped, missing or repeated
    // status fails.
    EXPECT_EQ(statuses, (std::vector<std::string> {"downloading", "activated"}));

    // The same command comes again, but its release is now installed: the counts stay at two
    // acknowledgements and one download.
    run(service->syncOnForeground());
    run(service->acknowledgementsSent());
    EXPECT_EQ(standIn.requests("POST", ackPath).size(), 2u);
    EXPECT_EQ(downloads(), 1u);
}

TEST_F(ZelmoraTtsModelServiceTest, KeepsTheHigherStoredRevisionAndSendsIt)
{
    writeTestFile(file(u"catalog-revision"_s), "7");
    // Served revision 5 is lower than the stored 7 and must not replace it. Automatic updates are
    // off, so the sync does not go on to an archive, for which there is no route.
    standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(synthesis('4', u"1.0.0"_s), 5, false)));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();

    run(service->syncOnForeground());
    ASSERT_EQ(standIn.requests("GET", kCommands).size(), 1u);
    EXPECT_EQ(standIn.requests("GET", kCommands)[0].queryValue(u"sinceRevision"_s), u"7"_s);
    EXPECT_EQ(service->catalogRevision(), 7);
    EXPECT_EQ(readTestFile(file(u"catalog-revision"_s)).trimmed(), "7");
}

// A revision past any count (1e18 from a spoiled answer, past 64 bits, NaN's stand-in) is neither kept nor sent
// back, and one stored so earlier counts as none: kept, it would make every later revision look old.
TEST_F(ZelmoraTtsModelServiceTest, ARevisionPastAnyCountIsNeitherKeptNorSentBack)
{
    const SynthesisFixture model = synthesis('4', u"1.0.0"_s);
    // 1e18 still fits into 64 bits, so a check for overflow alone would let it through; 1e19 is
    // past the largest signed value, about 9.22e18, and converting such a double to an integer is
    // undefined in C++. In the last row the stored 1e18 counts as none, so the served 5 is taken
    // although it is smaller.
    const struct {
        const char *stored;
        ordered_json served;
        qint64 kept;
    } rows[] = {
        {"7", ordered_json(1'000'000'000'000'000'000), 7},
        {"7", ordered_json(1e19), 7},
        {"7", ordered_json(-1e300), 7},
        {"1000000000000000000", ordered_json(5), 5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored + std::string(" ") + row.served.dump());
        QDir(file({})).removeRecursively();
        standIn.clearRequests();
        writeTestFile(file(u"catalog-revision"_s), row.stored);
        ordered_json answer = ordered_json::parse(commandsAnswer(model, 3, false).toStdString());
        answer["catalogRevision"] = row.served;
        standIn.route("GET", kCommands, StandInAnswer::json(QByteArray::fromStdString(json::compact(answer))));
        std::unique_ptr<ZelmoraTtsModelService> service = makeService();

        run(service->syncOnForeground());
        // The first sync takes in the served revision and the second sends back what was kept,
        // which is why the last recorded request is the one checked.
        run(service->syncOnForeground());
        EXPECT_EQ(service->catalogRevision(), row.kept);
        EXPECT_EQ(readTestFile(file(u"catalog-revision"_s)).trimmed(), QByteArray::number(row.kept));
        const std::vector<StandInRequest> asked = standIn.requests("GET", kCommands);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().queryValue(u"sinceRevision"_s), QString::number(row.kept));
    }
}

TEST_F(ZelmoraTtsModelServiceTest, ALeaseKeepsADownloadStagedUntilItIsReleased)
{
    const SynthesisFixture builtIn = synthesis('1', u"1.0.0"_s);
    const SynthesisFixture offered = synthesis('5', u"1.3.0"_s);
    shipBuiltIn(builtIn);
    standIn.route("GET", kCommands, StandInAnswer::text("offline", 503));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();
    run(service->syncOnForeground());

    // The lease is taken on the built-in model before the newer release is offered; while it is
    // held, the next sync may download and verify but not switch the installed model.
    const ZelmoraTtsInstalledModel leased = run(service->acquireLease());
    EXPECT_EQ(leased.release, builtIn.release);
    serve(offered);
    standIn.route("GET", kCommands, StandInAnswer::json(commandsAnswer(offered)));
    run(service->syncOnForeground());
    ASSERT_TRUE(service->pending());
    EXPECT_EQ(service->pending()->release, offered.release);
    EXPECT_EQ(service->installed()->release, builtIn.release);

    // Releasing the lease is enough to activate the staged model; no further sync is run.
    run(service->releaseLease());
    EXPECT_EQ(service->installed()->release, offered.release);
    EXPECT_FALSE(service->pending());
}

TEST_F(ZelmoraTtsModelServiceTest, ARollbackWithoutAVerifiedPreviousModelAnswersFalseAndChangesNothing)
{
    const SynthesisFixture builtIn = synthesis('1', u"1.0.0"_s);
    shipBuiltIn(builtIn);
    standIn.route("GET", kCommands, StandInAnswer::text("offline", 503));
    std::unique_ptr<ZelmoraTtsModelService> service = makeService();
    run(service->syncOnForeground());
    // A copy, so the comparison below is with the state before the attempt and not with the
    // service's own object.
    const ZelmoraTtsInstalledModel installed = *service->installed();

    EXPECT_FALSE(run(service->restoreAfterPreparationFailure(installed)));
    EXPECT_EQ(service->installed(), installed);
    // The installed model's digest must not be recorded as rejected when there is nothing to go
    // back to, since that model stays in use.
    EXPECT_FALSE(QFileInfo::exists(file(u"rejected-sha256"_s)));
}
