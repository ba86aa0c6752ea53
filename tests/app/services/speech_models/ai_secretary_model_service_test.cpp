#include "app/config/api_settings.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/services/speech_models/encrypted_model_downloader.h"
#include "app/services/speech_models/model_state_error.h"
#include "app/services/speech_models/speech_model_texts.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/app/services/speech_models/spoiled_model_answers.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kLegacyManifest = u"/api/ai-assistant/secretary/models/manifest"_s;
const QString kUnifiedManifest = u"/api/downloads/models/manifest"_s;
const QString kLegacyDownload = u"/api/ai-assistant/secretary/models/download/"_s;

// Pairs the record the service keeps for a model with the bytes its digest was computed from, so
// one value can serve as installed files or as a download.
struct RecognitionFixture {
    AiSecretaryInstalledModel installed;
    QByteArray archive;
};

// Release "ddd…d" version 1.0.<d>, its archive `size` bytes of the test pattern ending in the digit.
RecognitionFixture recognition(char digit, qint64 size = 4096, qint64 revision = 1)
{
    QByteArray archive = modelArchiveBytes(size);
    // The changed last byte gives archives of equal size different digests, so the service can
    // tell them apart by content. The size must be at least 1.
    archive[size - 1] = digit;
    AiSecretaryModelRelease release;
    release.id = QString(32, QChar::fromLatin1(digit));
    release.name = u"Vospel ASR"_s;
    release.version = u"1.0."_s + QChar::fromLatin1(digit);
    release.platform = u"macos"_s;
    release.runtimeId = u"vospel-asr-v1"_s;
    release.downloadUrl = u"https://api.zelmora.kz/asr.vspl"_s;
    release.sizeBytes = size;
    release.sha256 = sha256Of(archive);
    return {{release, revision}, archive};
}

// Without a release the model is sent as JSON null. The default revision is 2, while recognition()
// records 1, so a model installed from this manifest need not equal its fixture in revision.
QByteArray legacyManifest(const std::optional<AiSecretaryModelRelease> &release, qint64 revision = 2)
{
    ordered_json root = {{"schemaVersion", 2}, {"revision", revision}, {"autoUpdateEnabled", true}};
    root["model"] = release ? release->toJson() : ordered_json();
    return QByteArray::fromStdString(json::compact(root));
}

// Owns the backend, folder, clock and settings for one test. The settings are process-wide, so
// they are swapped before the client and service are made and restored in the destructor.
class AiSecretaryModelServiceTest : public testing::Test {
protected:
    AiSecretaryModelServiceTest()
        : m_previousSettings(ApiSettings::current())
    {
        ApiSettings settings;
        settings.primaryBaseUrl = u"https://api.zelmora.kz"_s;
        ApiSettings::install(settings);
        client = std::make_shared<QtHttpClient>(standIn.clientOptions());
        service = makeService();
        // Records progress for this first service alone; tests that replace it through makeService
        // get no notes in progress. The downloading() test drops changes that belong to a check.
        QObject::connect(service.get(), &AiSecretaryModelService::changed, [this] {
            if (service->downloading())
                progress.push_back(service->downloadProgress());
        });
    }
    ~AiSecretaryModelServiceTest() override { ApiSettings::install(m_previousSettings); }

    // Each service gets its own storage object over the same temporary folder, and shares the
    // client and clock. Nothing but the files carries over from one service to the next.
    std::unique_ptr<AiSecretaryModelService> makeService()
    {
        AiSecretaryModelService::Context context;
        context.client = client;
        context.clock = &clock;
        context.storage = std::make_unique<NativeAiSecretaryModelStorage>(
            std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        context.accessToken = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy = token; // co_return moves from a member
            co_return copy;
        };
        context.identityHeaders = []() -> QCoro::Task<std::map<QString, QString>> {
            co_return std::map<QString, QString> {{u"X-Device-ID"_s, u"dev_linux_1"_s}, {u"X-Install-ID"_s, u"i1"_s}};
        };
        return std::make_unique<AiSecretaryModelService>(std::move(context));
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        RunTaskOptions options;
        // Downloads move on real network code, so runTask has to know that requests are still open
        // even when the fake clock has nothing due.
        options.outsideWorkPending = [this] { return client->activeRequestCount() > 0; };
        options.quietLimit = 30s;
        return runTask(clock, std::move(task), options);
    }

    // An empty name gives the model folder itself, which the looping tests remove between rounds.
    QString file(const QString &name) const { return support.filePath(u"ai_secretary_models/"_s + name); }
    // Writes what an install leaves behind: the archive named after its id, and a pointer file
    // with the record. Passing previous.json instead of active.json makes it the model a rollback
    // returns to.
    void putInstalled(const RecognitionFixture &model, const QString &pointer = u"active.json"_s) const
    {
        writeTestFile(file(model.installed.model.id + u".vspl"_s), model.archive);
        writeTestFile(file(pointer), QByteArray::fromStdString(json::compact(model.installed.toJson())));
    }
    // Serves the manifest and the archive it points to. Tests then route one of the two paths
    // again to spoil just that answer.
    void offerLegacy(const RecognitionFixture &model)
    {
        standIn.route("GET", kLegacyManifest, StandInAnswer::json(legacyManifest(model.installed.model)));
        StandInAnswer archive;
        archive.body = model.archive;
        archive.acceptRanges = true;
        standIn.route("GET", kLegacyDownload + model.installed.model.id, archive);
    }
    // Matches "/download/" with both slashes, so the unified manifest under "/api/downloads/" is
    // not counted as an archive request.
    size_t downloadRequests() const
    {
        size_t count = 0;
        for (const StandInRequest &request : standIn.requests())
            count += request.path.contains(u"/download/"_s) ? 1 : 0;
        return count;
    }

    ApiSettings m_previousSettings;
    BackendStandIn standIn {{u"api.zelmora.kz"_s}};
    std::shared_ptr<QtHttpClient> client;
    FakeClock clock;
    QTemporaryDir support;
    std::optional<QString> token = u"token-1"_s;
    std::unique_ptr<AiSecretaryModelService> service;
    std::vector<double> progress;
};

} // namespace

// A lease stands for somebody using the installed model. The download may finish meanwhile, but
// the new model has to wait as a pending update until the last lease is closed.
TEST_F(AiSecretaryModelServiceTest, ALeaseKeepsADownloadStagedUntilItIsClosedOnce)
{
    const RecognitionFixture first = recognition('1');
    const RecognitionFixture second = recognition('2');
    putInstalled(first);
    offerLegacy(second);

    AiSecretaryModelLease lease = run(service->acquireModel());
    run(service->checkForUpdates());
    ASSERT_TRUE(service->canDownloadAvailable()) << service->error().value_or(u"-"_s).toStdString();
    run(service->downloadAvailable());
    ASSERT_TRUE(service->updatePending()) << service->error().value_or(u"-"_s).toStdString();
    // The whole record is compared, revision included: the download must leave the active model
    // untouched.
    EXPECT_EQ(service->installed(), first.installed);
    EXPECT_EQ(standIn.requests("GET", kLegacyDownload + second.installed.model.id).size(), 1u);
    // The archive request has to carry the access token from the fixture, not just the identity
    // headers.
    const std::optional<QByteArray> authorization
        = standIn.requests("GET", kLegacyDownload + second.installed.model.id)[0].headers.value("Authorization");
    EXPECT_EQ(authorization, "Bearer token-1");

    // Closing the one open lease is what switches models; no further check or download is run.
    run(lease.close());
    ASSERT_TRUE(service->installed());
    // Compares the release without the revision, which is 1 in the fixture and 2 in the manifest
    // it was installed from.
    EXPECT_EQ(service->installed()->model, second.installed.model);
    EXPECT_FALSE(service->updatePending());
    EXPECT_EQ(service->activeLeases(), 0);

    AiSecretaryModelLease other = run(service->acquireModel()); // a second user, open while the first closes again
    // This lease was closed before. If a second close counted again, the one lease still open
    // would drop to 0 and its model could be replaced under its user.
    run(lease.close());
    EXPECT_EQ(service->activeLeases(), 1);
    run(other.close());
}

TEST_F(AiSecretaryModelServiceTest, ChecksKeepTheInstalledModelAgainstUnusableOffers)
{
    const RecognitionFixture installed = recognition('1');
    const RecognitionFixture newer = recognition('2');
    // Keeps the installed id and changes the digest, so the manifest contradicts the file on the
    // device.
    AiSecretaryModelRelease modified = installed.installed.model;
    modified.sha256 = QString(64, u'e');
    AiSecretaryModelRelease renamed = installed.installed.model; // another id for the same archive
    renamed.id = QString(32, u'9');
    renamed.version = u"1.0.9"_s;

    // Two kinds of refusal: a contradictory or unreadable manifest sets an error and offers
    // nothing, while a rejected or already installed archive is no error and leaves the installed
    // model as the available one.
    const struct {
        const char *name;
        StandInAnswer answer;
        bool rejectNewer;
        std::optional<QString> error;
        std::optional<QString> availableId;
    } rows[] = {
        {"installedIdWithAnotherDigest", StandInAnswer::json(legacyManifest(modified)), false,
            SpeechModelTexts::updateCheckFailed, std::nullopt},
        {"rejectedDigest", StandInAnswer::json(legacyManifest(newer.installed.model)), true, std::nullopt,
            installed.installed.model.id},
        {"newIdWithTheInstalledArchive", StandInAnswer::json(legacyManifest(renamed)), false, std::nullopt,
            installed.installed.model.id},
        {"htmlAnswer", StandInAnswer::text("<html><body>maintenance</body></html>"), false,
            SpeechModelTexts::updateCheckFailed, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the rejected-sha256 file too; left over from its row, it would still be in force
        // in the rows after it.
        QDir(file({})).removeRecursively();
        putInstalled(installed);
        if (row.rejectNewer)
            writeTestFile(file(u"rejected-sha256"_s), newer.installed.model.sha256.toLatin1());
        standIn.route("GET", kLegacyManifest, row.answer);
        standIn.clearRequests();
        // Made after the files are in place, so neither the error nor the offer of the row before
        // is carried along in memory.
        service = makeService();

        run(service->checkForUpdates());
        // Called although nothing can be downloaded, to show that it returns quietly and sends no
        // request.
        run(service->downloadAvailable());
        EXPECT_EQ(service->error(), row.error);
        EXPECT_EQ(service->installed(), installed.installed);
        EXPECT_EQ(service->available() ? std::optional(service->available()->id) : std::nullopt, row.availableId);
        EXPECT_FALSE(service->canDownloadAvailable());
        EXPECT_EQ(downloadRequests(), 0u);
        EXPECT_FALSE(service->busy());
    }
}

// A manifest whose answer arrives whole but lies, in every way a misbehaving server spoils one: the model on the
// device stays, or the offered one replaces it as offered; what the service says is Kazakh; no file is named from
// the answer, none grows past what was offered, and the check ends.
TEST_F(AiSecretaryModelServiceTest, ASpoiledManifestKeepsTheModelOnTheDeviceAndSaysSoInKazakh)
{
    const RecognitionFixture installed = recognition('1');
    const RecognitionFixture offered = recognition('2');
    // Its archive route stays for all rounds; the loop replaces only the manifest. A round whose
    // damage misses the needed fields can therefore still install the offered model.
    offerLegacy(offered);
    const QByteArray manifest = legacyManifest(offered.installed.model);
    int replaced = 0;
    forEachSpoiledAnswer(manifest, kLegacyManifest, [&](const QByteArray &spoiled) {
        QDir(file({})).removeRecursively();
        putInstalled(installed);
        standIn.route("GET", kLegacyManifest, StandInAnswer::json(spoiled));
        standIn.clearRequests();
        service = makeService();

        run(service->checkForUpdates());
        run(service->downloadAvailable());
        ASSERT_TRUE(service->installed());
        // Either model is accepted, but it has to match in full: a release mixed from spoiled and
        // good fields fails here. The printed id is cut to 80 characters because it may come from
        // the spoiled answer.
        EXPECT_TRUE(service->installed()->model == installed.installed.model
            || service->installed()->model == offered.installed.model)
            << service->installed()->model.id.left(80).toStdString();
        replaced += service->installed()->model == offered.installed.model ? 1 : 0;
        expectKazakhWithoutTheAnswer(service->error());
        EXPECT_FALSE(service->busy());
        // A check and a download, each at most its ranges and then the whole archive.
        EXPECT_LE(downloadRequests(), 5u);
        // Both archives are 4096 bytes, so the offered size is a fair upper bound for the
        // installed file as well.
        expectOnlyOwnFiles(support.path(), support.filePath(u"ai_secretary_models"_s), offered.archive.size());
    });
    // What a spoiled answer leaves whole is still taken: the rounds reach the download.
    EXPECT_GT(replaced, 0);
}

TEST_F(AiSecretaryModelServiceTest, ACutDownloadClearsTheFlagsSetsTheErrorAndKeepsItsParts)
{
    // An archive of this size is fetched in ranges, which is what leaves a folder of parts behind
    // after a failure.
    const RecognitionFixture model = recognition('3', EncryptedModelDownloader::kRangedThreshold);
    offerLegacy(model);
    StandInAnswer cut;
    cut.body = model.archive;
    cut.acceptRanges = true;
    // Each answer breaks off after 1000 bytes, well before the archive is complete.
    cut.cutAfterBytes = 1000;
    standIn.route("GET", kLegacyDownload + model.installed.model.id, cut);

    run(service->checkForUpdates());
    run(service->downloadAvailable());
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(service->downloading());
    EXPECT_EQ(service->error(), SpeechModelTexts::downloadFailed);
    EXPECT_FALSE(service->installed());
    // The parts folder is derived from the final file name and the digest, so the test has to
    // build the same destination as the service does.
    const QString destination = file(model.installed.model.id + u".vspl"_s);
    EXPECT_TRUE(QFileInfo(EncryptedModelDownloader::partsFolder(destination, model.installed.model.sha256, 3)).isDir());
}

TEST_F(AiSecretaryModelServiceTest, EnsureInstalledChecksDownloadsAndReportsProgressAPercentApart)
{
    // Large enough for a ranged download, so that progress arrives in many steps.
    const RecognitionFixture model = recognition('4', EncryptedModelDownloader::kRangedThreshold);
    offerLegacy(model);
    QStringList statuses;
    std::vector<double> fractions;
    // The voice controller's callbacks hold a reference; an install once released what they held twice.
    const auto held = std::make_shared<int>(0);
    // One call does the check and the download, with no prior checkForUpdates. Status texts and
    // fractions arrive through the callbacks, while progress is filled by the fixture's own signal
    // handler.
    run(service->ensureInstalled([held, &statuses](const QString &status) { statuses.append(status); },
        [held, &fractions](double fraction) { fractions.push_back(fraction); }));

    // While both callbacks live the count is 3: held itself and two captures. Back at 1, no copy
    // is left in the service or in a finished coroutine.
    EXPECT_EQ(held.use_count(), 1);
    ASSERT_TRUE(service->installed());
    EXPECT_EQ(service->installed()->model, model.installed.model);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), u"Vospel ASR моделін тексеруде…"_s);
    EXPECT_EQ(statuses.last(), u"Vospel ASR моделі алғаш рет жүктелуде · 100%"_s);
    // Needed before front() and back(), which must not be called on an empty vector.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    // Leaves out the last step, since completion is reported however small the gap: after a note
    // at 0.995 the final 1.0 is just 0.005 further on. With two notes the loop does not run.
    for (size_t i = 1; i + 1 < progress.size(); ++i)
        EXPECT_GE(progress[i] - progress[i - 1], 0.01) << "note " << i;
    EXPECT_EQ(fractions.back(), 1.0);
}

// With no model on the device and a manifest that answers 503, each entry point fails in its own
// way: ensureInstalled throws a text for the user, acquireModel throws ModelStateError, and
// isModelReady answers false without throwing.
TEST_F(AiSecretaryModelServiceTest, EnsureInstalledWithoutAModelOrACatalogueFailsWithTheCheckMessage)
{
    standIn.route("GET", kLegacyManifest, StandInAnswer::text("unavailable", 503));
    try {
        run(service->ensureInstalled([](const QString &) {}));
        // Reached when nothing was thrown; without it the test would pass silently on a wrong
        // success.
        ADD_FAILURE() << "installed without a catalogue";
    } catch (const AiSecretaryRuntimeException &failure) {
        EXPECT_EQ(failure.message(), u"Модельді тексеру сәтсіз. Қайта көріңіз."_s);
    }
    EXPECT_THROW(run(service->acquireModel()), ModelStateError);
    EXPECT_FALSE(run(service->isModelReady()));
}

// When the active model cannot be prepared, the service goes back to the one named in
// previous.json and writes the failed digest to rejected-sha256, the same file that keeps a check
// from offering that archive again.
TEST_F(AiSecretaryModelServiceTest, ARollbackLeasesThePreviousModelAndRejectsTheFailedArchive)
{
    const RecognitionFixture previous = recognition('5');
    const RecognitionFixture failed = recognition('6');
    putInstalled(previous, u"previous.json"_s);
    putInstalled(failed);

    const std::optional<AiSecretaryInstalledModel> restored
        = run(service->restoreAfterPreparationFailure(failed.installed));
    EXPECT_EQ(restored, previous.installed);
    EXPECT_EQ(service->error(), SpeechModelTexts::preparationRolledBack);
    EXPECT_EQ(readTestFile(file(u"rejected-sha256"_s)).trimmed(), failed.installed.model.sha256.toLatin1());
    // The returned record alone would not prove the switch; a new lease shows that the previous
    // model is now the active one.
    AiSecretaryModelLease lease = run(service->acquireModel());
    EXPECT_EQ(lease.model(), previous.installed);
    run(lease.close());
    // The failed model is no longer active, so a second report changes nothing.
    EXPECT_EQ(run(service->restoreAfterPreparationFailure(failed.installed)), std::nullopt);
}

// Fixed fault: a stopped foreground check waited on the catalogue to its time limit; the stop now aborts the call.
TEST_F(AiSecretaryModelServiceTest, AStoppedCheckAbortsTheCatalogueCallAndReportsNoError)
{
    const RecognitionFixture model = recognition('7');
    auto gate = std::make_shared<StandInGate>();
    StandInAnswer held = StandInAnswer::json(legacyManifest(model.installed.model));
    held.gate = gate;
    standIn.route("GET", kLegacyManifest, held);
    CancellationToken stop;
    // The stop comes once the request has reached the backend, so the call is surely under way.
    // The lambda holds a copy of the token, and cancelling that copy also stops the check; mutable
    // is needed because captures are const otherwise.
    gate->whenReached(service.get(), [stop]() mutable { stop.cancel(); });
    run(service->checkForUpdates(stop));
    // Opened after the check has ended, so the manifest cannot have helped it finish.
    gate->open();
    EXPECT_FALSE(service->busy());
    EXPECT_EQ(service->error(), std::nullopt);
    EXPECT_EQ(service->available(), std::nullopt);
    // The fake clock has not reached the header limit, which rules out that the check ended by
    // timing out.
    EXPECT_LT(clock.steadyMicros(), std::chrono::microseconds(AiSecretaryModelCatalog::kHeadersLimit).count());
}

TEST_F(AiSecretaryModelServiceTest, DisposeWakesCallersWaitingForIdleAndStopsEveryEntryPoint)
{
    const RecognitionFixture model = recognition('7');
    auto gate = std::make_shared<StandInGate>();
    StandInAnswer held = StandInAnswer::json(legacyManifest(model.installed.model));
    held.gate = gate;
    standIn.route("GET", kLegacyManifest, held);
    // Dispose runs before the gate opens, so the manifest arrives at a service that is already
    // disposed.
    gate->whenReached(service.get(), [this, gate = gate.get()] { // a raw pointer: the gate keeps this callback
        service->dispose();
        gate->open();
    });
    // A QCoro task starts at the call, so this check is already running and holds the service busy
    // when ensureInstalled begins below.
    QCoro::Task<> check = service->checkForUpdates();
    // Waits for the running check, then wakes at the dispose and gives up without downloading.
    EXPECT_THROW(run(service->ensureInstalled([](const QString &) {})), AiSecretaryRuntimeException);
    // The check itself must also end without throwing, even though the service was disposed
    // beneath it.
    run(std::move(check));
    EXPECT_TRUE(service->isDisposed());
    EXPECT_FALSE(run(service->isModelReady()));
    // After dispose this has to return without an exception, and the count below shows that it
    // sent nothing.
    run(service->downloadAvailable());
    EXPECT_EQ(downloadRequests(), 0u);
}
