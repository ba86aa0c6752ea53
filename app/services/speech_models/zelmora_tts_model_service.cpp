/*
 * Keeps a synthesis model installed and up to date. A check reads the stored state once, offers
 * the bundled release, asks the server's catalogue for a better one, and downloads and stages it
 * as pending. Pending and installed are separate steps: activatePendingIfIdle() makes the switch
 * only while no lease is held and no other switch runs. The coroutines share the member state and
 * interleave at each co_await, so conditions are tested again after waiting. A model that fails
 * preparation gives way to the previous one, and its digest is then refused.
 */
#include "app/services/speech_models/zelmora_tts_model_service.h"

#include "app/platform/files/asset_bundle.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/platform_words.h"
#include "app/platform/system/system_clock.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/speech_models/encrypted_model_access.h"
#include "app/services/speech_models/encrypted_model_archive.h"
#include "app/services/speech_models/encrypted_model_downloader.h"
#include "app/services/speech_models/model_background_download_exception.h"
#include "app/services/speech_models/model_file_operations.h"
#include "app/services/speech_models/model_install_progress.h"
#include "app/services/speech_models/model_state_error.h"
#include "app/services/speech_models/speech_model_texts.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"
#include "app/storage/content_cache_setup.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "app/utils/speech_models/model_version.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Must stay lower-case, since a catalogue entry's family is lower-cased before the comparison.
const QString kFamily = u"zelmora-tts"_s;
// A catalogue lists a few releases; past this many entries the rest are not read (100,000 of them held the UI
// thread for seconds).
constexpr size_t kMaxCatalogueEntries = 64;
const char *const kSynthesisChannelName = "com.zelmora.app/zelmora_tts";

// What one catalogue answer asks for. Without a usable release the command id stays empty.
struct TtsSelection {
    std::optional<ZelmoraTtsModelRelease> release;
    QString commandId;
    bool autoUpdate = true;
};

bool belongsToSynthesis(const ordered_json &item)
{
    // The type tests come first because get<std::string>() throws for another type; a malformed
    // entry thus counts as another family's.
    if (!item.is_object() || !item.contains("family") || !item["family"].is_string())
        return false;
    return QString::fromStdString(item["family"].get<std::string>()).toLower() == kFamily;
}

// The family's best release among the active models (or the commands' releases), and the command naming it.
TtsSelection selectTtsRelease(const ordered_json &answer)
{
    TtsSelection selection;
    // Only a literal false turns updates off; a missing, null or otherwise typed value leaves them
    // on.
    selection.autoUpdate = !(answer.contains("autoUpdateEnabled") && answer["autoUpdateEnabled"] == false);
    std::vector<const ordered_json *> commands;
    // The first entries of a list, at most kMaxCatalogueEntries of them.
    const auto firstEntries = [&answer](const char *key) {
        // These pointers lead into the answer, which must outlive them.
        std::vector<const ordered_json *> entries;
        if (answer.contains(key) && answer[key].is_array()) {
            for (const ordered_json &entry : answer[key]) {
                // Counted before the family filter: a synthesis entry in 65th place is not read,
                // even if the 64 before it belong to other families.
                if (entries.size() == kMaxCatalogueEntries)
                    break;
                entries.push_back(&entry);
            }
        }
        return entries;
    };
    for (const ordered_json *command : firstEntries("commands"))
        if (belongsToSynthesis(*command))
            commands.push_back(command);
    std::vector<const ordered_json *> candidates;
    // An activeModels list decides alone, even when it is empty. The commands' releases stand in
    // only when there is no such list.
    if (answer.contains("activeModels") && answer["activeModels"].is_array()) {
        for (const ordered_json *model : firstEntries("activeModels"))
            if (belongsToSynthesis(*model))
                candidates.push_back(model);
    } else {
        for (const ordered_json *command : commands)
            if (command->contains("release"))
                candidates.push_back(&(*command)["release"]);
    }
    for (const ordered_json *candidate : candidates) {
        try {
            ZelmoraTtsModelRelease release = ZelmoraTtsModelRelease::fromJson(*candidate);
            if (!release.matchesPlatform())
                continue;
            // Versions that cannot be compared count as equal, and on a tie the earlier candidate
            // stays: of 1.2.0, 1.3.0 and a second 1.3.0, the first 1.3.0 is chosen.
            if (!selection.release || compareModelVersions(release.version, selection.release->version).value_or(0) > 0)
                selection.release = std::move(release);
        } catch (const std::exception &) {
            continue; // an unusable candidate is skipped
        }
    }
    if (!selection.release)
        return selection;
    for (const ordered_json *command : commands) {
        // A command belongs to the chosen release when the ids are equal. The first such command
        // ends the search, even if it has no commandId.
        const auto release = command->find("release");
        if (release == command->end() || !release->is_object() || !release->contains("id")
            || (*release)["id"] != selection.release->id.toStdString())
            continue;
        if (command->contains("commandId")) {
            const ordered_json &id = (*command)["commandId"];
            // A numeric id 17 becomes the text 17 through dump(); a string takes the other branch,
            // because dump() would keep its quotation marks.
            selection.commandId
                = id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::fromStdString(id.dump());
        }
        break;
    }
    return selection;
}

qint64 truncatedRevision(const ordered_json &answer)
{
    const auto found = answer.find("catalogRevision");
    if (found == answer.end() || !found->is_number())
        return 0;
    // Past any count, or no number at all (NaN), is no revision.
    const double value = std::trunc(found->get<double>());
    // Tested before the cast, as converting a double that does not fit an integer is undefined. A
    // stated 7.9 is 7 by now; a NaN fails the comparison and gives 0.
    return std::abs(value) <= double(kMostCatalogRevision) ? qint64(value) : 0;
}

} // namespace

// Has the host write the bundled archive to destination. An error answer becomes an exception in
// valueOrThrow(), so normal completion means that the host reported success.
QCoro::Task<> ZelmoraTtsModelService::copyBundledThroughHost(QString destination)
{
    const std::optional<BinaryMessenger> host = ContentCacheSetup::hostMessenger();
    if (!host)
        throw FormatError("Bundled TTS archive failed verification");
    const MethodChannel channel(*host, kSynthesisChannelName);
    EncodableMap arguments;
    arguments.emplace(EncodableValue("destination"), EncodableValue(destination.toStdString()));
    const MethodResponse response = co_await channel.invokeMethod("copyBundledTtsArchive", std::move(arguments));
    response.valueOrThrow("copyBundledTtsArchive", kSynthesisChannelName);
}

ZelmoraTtsModelService::ZelmoraTtsModelService(Context context)
    : m_context(std::move(context))
{
}

ZelmoraTtsModelService::~ZelmoraTtsModelService() = default;

void ZelmoraTtsModelService::notify()
{
    // Coroutines may still finish after dispose(); listeners hear nothing from them then.
    if (!m_disposed)
        emit changed();
}

// Cancels nothing by itself: running coroutines go on and meet the flag at their next test of it.
void ZelmoraTtsModelService::dispose()
{
    m_disposed = true;
}

QCoro::Task<HttpHeaders> ZelmoraTtsModelService::defaultAuthHeaders()
{
    HttpHeaders headers;
    std::optional<QString> token;
    try {
        token = co_await m_context.accessToken();
    } catch (const std::exception &) {
        token.reset(); // the identity headers alone
    }
    if (token && !token->isEmpty())
        headers.set("Authorization", "Bearer " + token->toUtf8());
    // Outside the try above, so unlike a missing token, a failure to get the identity headers
    // reaches the caller.
    const std::map<QString, QString> identity = co_await m_context.identityHeaders();
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    co_return headers;
}

// The flag is set only at the end of a successful run, so a call after a failed one goes through
// m_initialization again.
QCoro::Task<> ZelmoraTtsModelService::ensureInitialized()
{
    if (m_initialized)
        co_return;
    co_await m_initialization.run([this] { return initializeOnce(); });
}

// Collects everything in locals and assigns the members at the end without a co_await in between,
// so no other coroutine sees half of the state.
QCoro::Task<> ZelmoraTtsModelService::initializeOnce()
{
    ZelmoraTtsModelStorage &storage = *m_context.storage;
    const QString root = co_await storage.defaultRoot();
    std::optional<QString> rejected;
    std::optional<ZelmoraTtsInstalledModel> installed;
    std::optional<ZelmoraTtsInstalledModel> pending;
    qint64 revision = 0;
    if (QDir(root).exists()) {
        rejected = co_await storage.readRejectedSha256();
        installed = co_await storage.readPointer(ZelmoraTtsModelStorage::kActive);
        // A missing active model, or one whose digest was rejected, gives way to the previous one.
        // With no rejected digest stored, the comparison is false.
        if (!installed || installed->release.sha256 == rejected)
            installed = co_await storage.readPointer(ZelmoraTtsModelStorage::kPrevious);
        pending = co_await storage.readPointer(ZelmoraTtsModelStorage::kPending, true);
        if (pending && pending->release.sha256 == rejected)
            pending.reset();
        revision = co_await storage.readCatalogRevision();
    }
    std::optional<ZelmoraTtsModelRelease> builtIn;
    qint64 builtInRevision = 0;
    if (const std::optional<QByteArray> manifest
        = m_context.bundledManifest ? m_context.bundledManifest() : std::nullopt) {
        try {
            const std::optional<ordered_json> root = json::parseBody(QByteArrayView(*manifest));
            if (!root || !root->is_object())
                throw FormatError("Invalid built-in TTS manifest");
            ZelmoraTtsModelRelease release = ZelmoraTtsModelRelease::fromJson(*root);
            if (release.matchesPlatform()) {
                builtIn = std::move(release);
                const auto stated = root->find("catalogRevision");
                // A missing or non-integer revision counts as 0 and does not make the manifest
                // invalid.
                builtInRevision = stated != root->end() && stated->is_number_integer() ? stated->get<qint64>() : 0;
            }
        } catch (const FormatError &) {
            builtIn.reset(); // a broken manifest reads as none
        }
    }
    // Another run may have finished during an await above. Its state may have moved on since, so
    // it must not be overwritten with these older readings.
    if (m_initialized)
        co_return;
    m_rejectedSha256 = std::move(rejected);
    m_installed = std::move(installed);
    m_pending = std::move(pending);
    m_catalogRevision = revision;
    m_builtInRelease = std::move(builtIn);
    m_builtInRevision = builtInRevision;
    m_initialized = true;
}

QCoro::Task<> ZelmoraTtsModelService::checkForUpdates(bool forceDownload, CancellationToken stop)
{
    if (m_disposed)
        co_return;
    // Named first: g++ 12 may destroy a capturing temporary of a co_await expression twice.
    QCoro::Task<> checking = m_check.run([this, forceDownload, stop] { return runCheck(forceDownload, stop); });
    co_await std::move(checking);
}

// Goes from local to remote: stored state, pending model, bundled model, server. Failures are
// turned into m_error or a kept exception, so that the closing steps run in each of these cases.
QCoro::Task<> ZelmoraTtsModelService::runCheck(bool forceDownload, CancellationToken stop)
{
    m_checking = true;
    m_error.reset();
    notify();
    std::exception_ptr signInRequired;
    try {
        co_await ensureInitialized();
        co_await activatePendingIfIdle();
        const HttpHeaders headers = co_await defaultAuthHeaders();
        // The steps before take no token; a stop that came during them takes effect here, before
        // the bundled model is prepared or the server asked.
        stop.throwIfCancelled();
        // Decided before the bundled model is prepared, so a model installed by that step does not
        // by itself permit a download in this check.
        const bool downloadsAllowed = forceDownload || m_installed || headers.contains("Authorization");
        co_await prepareBundledModel();
        // A forced check wants some model to be installed. Once there is one, perhaps the bundled
        // one just activated, the server need not be asked.
        if (!(forceDownload && m_installed)) {
            QCoro::Task<> following = followCommands(forceDownload, headers, downloadsAllowed, stop);
            co_await std::move(following);
        }
    } catch (const AuthRequiredException &) {
        // Kept for later, because co_await is not allowed in a handler and the steps below must
        // come first. An unforced check drops the demand to sign in.
        if (forceDownload)
            signInRequired = std::current_exception();
    } catch (const OperationCancelled &) {
        // Stopped, not failed.
    } catch (const std::exception &) {
        // A working model is never reported as broken.
        if (m_installed)
            m_error.reset();
        else
            m_error = SpeechModelTexts::ttsDownloadFailed;
    }
    m_downloading = false;
    m_checking = false;
    // releaseLease() leaves activation to a running check, so a model whose last lease ended
    // meanwhile is switched here.
    co_await activatePendingIfIdle();
    notify();
    if (signInRequired)
        std::rethrow_exception(signInRequired);
}

QCoro::Task<> ZelmoraTtsModelService::prepareBundledModel()
{
    if (!m_builtInRelease || m_builtInRelease->sha256 == m_rejectedSha256)
        co_return;
    // A copy, so that the values stay the same across the awaits below.
    const ZelmoraTtsModelRelease builtIn = *m_builtInRelease;
    for (const std::optional<ZelmoraTtsInstalledModel> &held : {m_installed, m_pending}) {
        // The pending model counts too: the bundled one must not displace a newer release that
        // only waits for its activation.
        if (held
            && (held->release.id == builtIn.id
                || !canReplaceModelVersion(builtIn.version, m_builtInRevision, held->release.version, held->revision)))
            co_return;
    }
    QString staging;
    try {
        co_await m_context.storage->ensurePrivateRoot();
        const QString archive = co_await m_context.storage->archivePath(builtIn.id);
        // Named tasks in conditions: see CONTRIBUTING.md.
        QCoro::Task<bool> checking
            = EncryptedModelArchive::matches(archive, builtIn.sizeBytes, builtIn.sha256, m_context.host);
        // An archive already in place is used again if its size and digest match, which saves the
        // copy.
        if (!co_await std::move(checking)) {
            // Lies beside the archive, so the final step is a rename within one folder, and the
            // archive's name is given only to a file that passed the check.
            staging = archive + u".bundled.tmp"_s;
            QFile::remove(staging);
            co_await m_context.copyBundledArchive(staging);
            QCoro::Task<bool> rechecking
                = EncryptedModelArchive::matches(staging, builtIn.sizeBytes, builtIn.sha256, m_context.host);
            if (!co_await std::move(rechecking))
                throw FormatError("Bundled TTS archive failed verification");
            modelFiles::renameOver(staging, archive);
        }
        m_pending = co_await m_context.storage->stage(builtIn, m_builtInRevision, archive);
        co_await activatePendingIfIdle();
    } catch (const std::exception &) {
        // without the built-in model the check goes on to the server
    }
    // After the rename nothing is left under this name; the removal matters when the copy or its
    // check failed.
    if (!staging.isEmpty())
        QFile::remove(staging);
}

// Asks the catalogue, picks a release, rules out what is rejected, held already or not allowed to
// replace a held model, then downloads and reports to the command. An early return means there is
// nothing to do; an exception means the check failed.
QCoro::Task<> ZelmoraTtsModelService::followCommands(
    bool forceDownload, HttpHeaders headers, bool downloadsAllowed, CancellationToken stop)
{
    QUrl url = EncryptedModelAccess::primaryEndpoint(u"/api/downloads/models/commands");
    QUrlQuery query;
    query.addQueryItem(u"app"_s, u"zelmora"_s);
    query.addQueryItem(u"platform"_s, QString::fromLatin1(PlatformWords::kSpeechModelPlatform));
    query.addQueryItem(u"family"_s, kFamily);
    query.addQueryItem(u"sinceRevision"_s, QString::number(m_catalogRevision));
    // Names the family and version, for example "zelmora-tts:1.4.0".
    if (m_installed)
        query.addQueryItem(u"installed"_s, kFamily + u":"_s + m_installed->release.version);
    url.setQuery(query);
    HttpRequest request("GET", url);
    request.headers = headers;
    // The headers may carry the access token, so a redirect is not followed; it fails the status
    // test below.
    request.redirects = HttpRequest::Redirects::Return;
    request.cancellation = stop;
    const HttpResponse response = co_await sendWithin(*m_context.client, *m_context.clock, kCommandsLimit, request);
    if (response.status != 200)
        throw ModelStateError("TTS catalog unavailable (" + std::to_string(response.status) + ")");
    if (response.body.size() > kMaxCommandsBytes)
        throw FormatError("TTS catalog is too large");
    const std::optional<ordered_json> answer = json::parseBody(response);
    if (!answer)
        throw FormatError("TTS catalog is not JSON");
    // An answer without "success": true is passed over without an error, so m_error stays clear.
    if (!answer->is_object() || !answer->contains("success") || (*answer)["success"] != true)
        co_return;

    const qint64 revision = truncatedRevision(*answer);
    const TtsSelection selection = selectTtsRelease(*answer);
    // The revision only rises. It is stored before the member changes, so if the write throws, the
    // next check asks from the old revision again.
    if (revision > m_catalogRevision) {
        co_await m_context.storage->writeCatalogRevision(revision);
        m_catalogRevision = revision;
    }
    if (!selection.release) {
        // Worth telling the user only when a model was asked for and none is there.
        if (forceDownload && !m_installed)
            m_error = SpeechModelTexts::ttsNoActiveModel;
        co_return;
    }
    const ZelmoraTtsModelRelease release = *selection.release;
    if (release.sha256 == m_rejectedSha256)
        co_return;
    // Both held models have a say. The same package raises no objection, the same id with other
    // contents is an error, and a version that may not replace a held one ends the update.
    for (const std::optional<ZelmoraTtsInstalledModel> &held : {m_installed, m_pending}) {
        if (!held || held->release.samePackage(release))
            continue;
        if (held->release.id == release.id)
            throw FormatError("An immutable model package was modified");
        if (!canReplaceModelVersion(release.version, revision, held->release.version, held->revision))
            co_return;
    }
    if (m_installed && m_installed->release.samePackage(release))
        co_return;
    // Staged by an earlier check, so it is not downloaded twice. While a lease holds the
    // activation back, the status sent is "staged"; after a successful switch it is "activated".
    if (m_pending && m_pending->release.samePackage(release)) {
        co_await activatePendingIfIdle();
        if (!selection.commandId.isEmpty())
            co_await sendAcknowledgement(m_context.client, *m_context.clock, m_context.deviceId, selection.commandId,
                updateStatus(release), release.version);
        co_return;
    }
    // A forced check overrides a server that turned automatic updates off.
    if (!downloadsAllowed || !(forceDownload || selection.autoUpdate))
        co_return;
    // Queued without waiting, so a slow command service does not delay the download.
    if (!selection.commandId.isEmpty())
        acknowledge(selection.commandId, u"downloading"_s, release.version);
    std::exception_ptr failure;
    try {
        co_await downloadAndStage(headers, release, revision);
    } catch (const std::exception &) {
        // Held back so that activation and the final acknowledgement still take place before the
        // caller learns of the failure.
        failure = std::current_exception();
    }
    co_await activatePendingIfIdle();
    // Must follow the activation, because updateStatus() reads the status from the installed and
    // pending models.
    if (!selection.commandId.isEmpty())
        acknowledge(selection.commandId, failure ? u"failed"_s : updateStatus(release), release.version);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ZelmoraTtsModelService::downloadAndStage(
    HttpHeaders headers, ZelmoraTtsModelRelease release, qint64 revision)
{
    co_await m_context.storage->ensurePrivateRoot();
    const QString destination = co_await m_context.storage->archivePath(release.id);
    // ModelInstallProgress passes changes on only while this is true; runCheck() clears it at its
    // end, whatever the outcome.
    m_downloading = true;
    m_downloadProgress = 0.0;
    notify();
    EncryptedModelDownloader::Request request;
    request.destination = destination;
    request.sha256 = release.sha256;
    request.sizeBytes = release.sizeBytes;
    request.downloadPath = u"/api/downloads/models/download/"_s + release.id;
    request.taskId = u"tts_"_s + release.id;
    request.statusLabel = SpeechModelTexts::ttsDownloadLabel;
    request.headers = headers;
    const qint64 total = release.sizeBytes;
    request.onProgress = [this, total](qint64 bytes) {
        const double fraction = total > 0 ? std::clamp(double(bytes) / double(total), 0.0, 1.0) : 0.0;
        // Listeners are told only of a new whole percentage. Of 1,000,000 bytes, going from
        // 421,000 to 424,000 stays at 42 and is silent, while 426,000 rounds to 43 and notifies.
        const bool percentChanged = std::lround(fraction * 100) != std::lround(m_downloadProgress * 100);
        m_downloadProgress = fraction;
        if (percentChanged)
            notify();
    };
    bool signInRequired = false;
    try {
        EncryptedModelDownloader downloader(*m_context.client, *m_context.clock, m_context.host, request);
        co_await downloader.download();
    } catch (const ModelBackgroundDownloadException &failure) {
        // Only the refusal of a token that was sent becomes AuthRequiredException; other failures
        // pass on unchanged, and runCheck() handles them as ordinary ones.
        if (failure.code() != u"auth_required"_s || !headers.contains("Authorization"))
            throw;
        signInRequired = true;
    }
    if (signInRequired)
        throw AuthRequiredException(SpeechModelTexts::ttsSignIn);
    // Reached only once download() has completed, so the destination holds the verified archive.
    m_pending = co_await m_context.storage->stage(release, revision, destination);
}

// Derived from the present state and not from a call's result. A release in neither place, such as
// one dropped when its staged copy failed verification, is "failed".
QString ZelmoraTtsModelService::updateStatus(const ZelmoraTtsModelRelease &release) const
{
    if (m_installed && m_installed->release.samePackage(release))
        return u"activated"_s;
    if (m_pending && m_pending->release.samePackage(release))
        return u"staged"_s;
    return u"failed"_s;
}

// The task captures what it needs from the context and not the service itself, so a queued send
// does not read members that changed later.
void ZelmoraTtsModelService::acknowledge(QString commandId, QString status, QString version)
{
    // Fire and forget, but in order: each acknowledgement waits for the one before it. It never throws.
    m_acknowledgements.run<void>(std::function<QCoro::Task<>()>(
        [client = m_context.client, clock = m_context.clock, deviceId = m_context.deviceId, commandId, status,
            version] { return sendAcknowledgement(client, *clock, deviceId, commandId, status, version); }));
}

// Queues an empty task behind the others. As the queue keeps its order, that task's end means that
// the acknowledgements queued before it are done; later ones are not waited for.
QCoro::Task<> ZelmoraTtsModelService::acknowledgementsSent()
{
    QCoro::Task<> tail
        = m_acknowledgements.run<void>(std::function<QCoro::Task<>()>([]() -> QCoro::Task<> { co_return; }));
    co_await std::move(tail);
}

QCoro::Task<> ZelmoraTtsModelService::sendAcknowledgement(std::shared_ptr<HttpClient> client, Clock &clock,
    std::function<QCoro::Task<QString>()> deviceIdOf, QString commandId, QString status, QString version)
{
    try {
        QString deviceId;
        try {
            deviceId = co_await deviceIdOf();
        } catch (const std::exception &) {
            // The acknowledgement still goes out, with an empty device id.
            deviceId.clear();
        }
        ordered_json body = ordered_json::object();
        body["app"] = "zelmora";
        body["platform"] = PlatformWords::kSpeechModelPlatform;
        body["deviceId"] = deviceId.toStdString();
        body["status"] = status.toStdString();
        body["version"] = version.toStdString();
        body["error"] = nullptr;
        // Encoding the id keeps it one path segment: "a/b" becomes "a%2Fb". fromEncoded() then
        // takes the text as already encoded and does not escape the percent sign again.
        const QUrl url
            = QUrl::fromEncoded(EncryptedModelAccess::primaryEndpoint(u"/api/downloads/models/commands/").toEncoded()
                + QUrl::toPercentEncoding(commandId) + "/ack");
        HttpRequest request("POST", url);
        request.setJsonBody(QByteArray::fromStdString(json::compact(body)));
        request.headers.set("Content-Type", "application/json");
        request.redirects = HttpRequest::Redirects::Return;
        // The answer's status is not looked at, so a refusal counts as sent.
        co_await sendWithin(*client, clock, kAckLimit, request);
    } catch (const std::exception &) {
        // the command service hears again at the next check
    }
}

// The one place where a pending model is switched in. A caller that finds a switch running waits
// for its end and starts none itself; a held lease, no pending model or a disposed service makes
// this a no-op.
QCoro::Task<> ZelmoraTtsModelService::activatePendingIfIdle()
{
    if (m_switch.isRunning()) {
        co_await m_switch.waitForEnd();
        co_return;
    }
    if (m_activeLeases > 0 || !m_pending || m_disposed)
        co_return;
    m_switch.begin();
    try {
        // Passed by value, since activatePending() resets m_pending while it still uses the model.
        co_await activatePending(*m_pending);
    } catch (const std::exception &) {
        // An earlier error is kept, and a failed switch is no error for the user while an
        // installed model remains.
        if (!m_installed && !m_error)
            m_error = SpeechModelTexts::ttsNotPrepared;
    }
    // Runs after success and failure alike; otherwise those in waitForEnd() would wait forever.
    m_switch.end();
    notify();
}

QCoro::Task<> ZelmoraTtsModelService::activatePending(ZelmoraTtsInstalledModel staged)
{
    ZelmoraTtsModelStorage &storage = *m_context.storage;
    // A rejected digest never replaces anything. Otherwise an empty place takes any model, and an
    // installed one yields only to a different id whose version may replace it.
    const bool replaces = staged.release.sha256 != m_rejectedSha256
        && (!m_installed
            || (staged.release.id != m_installed->release.id
                && canReplaceModelVersion(
                    staged.release.version, staged.revision, m_installed->release.version, m_installed->revision)));
    if (replaces) {
        const std::optional<ZelmoraTtsInstalledModel> verified
            = co_await storage.readPointer(ZelmoraTtsModelStorage::kPending, true);
        // Storage may have changed since staging. Clearing m_pending here keeps later calls from
        // trying the same broken model again.
        if (!verified || !verified->release.samePackage(staged.release)) {
            m_pending.reset();
            throw FormatError("Staged TTS model failed verification");
        }
        co_await storage.activate(*verified, m_installed); // previous, active, pending and old archives
        // Assigned after storage has switched, so a failure in activate() leaves the member on the
        // old model.
        m_installed = *verified;
    } else {
        // A pending model that may no longer replace the installed one also loses its pointer, or
        // the next start would read it again.
        co_await storage.removePointer(ZelmoraTtsModelStorage::kPending);
    }
    m_pending.reset();
}

QCoro::Task<> ZelmoraTtsModelService::ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus)
{
    co_await ensureInitialized();
    if (m_installed)
        co_return;
    // Must live across the await below: its destructor ends the reporting.
    const ModelInstallProgress progress(*this, SpeechModelTexts::ttsDownloading, onStatus, onProgress);
    // Named first: g++ 12 destroys the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<> installing = m_installation.run([this, onStatus] { return install(onStatus); });
    co_await std::move(installing);
}

QCoro::Task<> ZelmoraTtsModelService::install(StatusCallback onStatus)
{
    // A check already under way may install a model without being forced, so its outcome is
    // awaited before a forced one is begun.
    if (m_check.isRunning()) {
        co_await checkForUpdates();
        if (m_installed)
            co_return;
    }
    if (onStatus)
        onStatus(SpeechModelTexts::ttsChecking);
    co_await checkForUpdates(true);
    if (m_installed)
        co_return;
    // Ordinary failures were recorded in m_error by runCheck(), which does not rethrow them; here
    // they become an exception for the caller.
    throw ZelmoraTtsRuntimeException(m_error.value_or(SpeechModelTexts::ttsNotLoaded));
}

// Answers false instead of throwing when the stored state cannot be read. The disposed flag is
// tested again because it may have changed during the await.
QCoro::Task<bool> ZelmoraTtsModelService::isModelReady()
{
    if (m_disposed)
        co_return false;
    try {
        co_await ensureInitialized();
    } catch (const std::exception &) {
        co_return false;
    }
    co_return !m_disposed && m_installed.has_value();
}

// Once the wait is over, nothing suspends between the test and the count, so no switch can slip
// in. Each lease needs its releaseLease(), or a pending model stays unactivated.
QCoro::Task<ZelmoraTtsInstalledModel> ZelmoraTtsModelService::acquireLease()
{
    co_await ensureInitialized();
    co_await m_switch.waitForEnd();
    if (!m_installed)
        throw ZelmoraTtsRuntimeException(SpeechModelTexts::ttsNotDownloaded, u"model_missing"_s);
    ++m_activeLeases;
    ZelmoraTtsInstalledModel leased = *m_installed;
    co_return leased;
}

QCoro::Task<> ZelmoraTtsModelService::releaseLease()
{
    // A surplus release is ignored, so the count cannot fall below zero and let a later lease go
    // unnoticed.
    if (m_activeLeases > 0)
        --m_activeLeases;
    // A running check activates at its end.
    if (!m_disposed && !m_check.isRunning())
        co_await activatePendingIfIdle();
}

QCoro::Task<bool> ZelmoraTtsModelService::restoreAfterPreparationFailure(ZelmoraTtsInstalledModel failed)
{
    co_await ensureInitialized();
    co_await m_switch.waitForEnd();
    // While this waited, another caller may have restored the previous model already; the failed
    // one is then no longer installed and there is nothing to undo.
    if (m_disposed || !m_installed || !m_installed->release.samePackage(failed.release))
        co_return false;
    m_switch.begin();
    bool restored = false;
    std::exception_ptr failure;
    try {
        const std::optional<ZelmoraTtsInstalledModel> previous
            = co_await m_context.storage->readPointer(ZelmoraTtsModelStorage::kPrevious, true);
        // A previous model with the same digest is the same archive and would be no way out.
        if (previous && previous->release.sha256 != failed.release.sha256) {
            co_await m_context.storage->restore(*previous, failed.release.sha256);
            // Checks in this session now skip the failed package, both as the bundled release and
            // as the server's choice.
            m_rejectedSha256 = failed.release.sha256;
            m_installed = previous;
            restored = true;
        }
    } catch (const std::exception &) {
        // Rethrown only after the switch has ended, so that waiting leases and checks can go on.
        failure = std::current_exception();
    }
    m_switch.end();
    notify();
    if (failure)
        std::rethrow_exception(failure);
    co_return restored;
}
