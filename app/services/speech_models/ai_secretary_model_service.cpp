/*
 * Takes the on-device model through its life: a check sets the available release, a download
 * stages it as pending, and an activation makes the pending model the installed one once no lease
 * is open. The steps are coroutines over shared members, so m_busy marks a check or download,
 * m_switch marks an activation or rollback, and notify wakes whoever waits for them to end. The
 * stored state is loaded before a step relies on it. m_updateRequested says whether the pending
 * model may go live, and the digest of a rolled-back model is remembered so that it is not offered
 * again.
 */
#include "app/services/speech_models/ai_secretary_model_service.h"

#include "app/platform/http/qt_http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/services/speech_models/encrypted_model_downloader.h"
#include "app/services/speech_models/model_install_progress.h"
#include "app/services/speech_models/model_state_error.h"
#include "app/services/speech_models/speech_model_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/speech_models/model_version.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The release id is appended to one of these two, chosen by the catalogue the release came from.
const QString kUnifiedDownload = u"/api/downloads/models/download/"_s;
const QString kLegacyDownload = u"/api/ai-assistant/secretary/models/download/"_s;

} // namespace

// m_context is declared before m_catalog, so the client and clock are in place when the catalogue
// is built from them.
AiSecretaryModelService::AiSecretaryModelService(Context context)
    : m_context(std::move(context))
    , m_catalog(*m_context.client, *m_context.clock, [this] { return defaultAuthHeaders(); })
{
}

AiSecretaryModelService::~AiSecretaryModelService() = default;

bool AiSecretaryModelService::isCompatible(const AiSecretaryModelRelease &release)
{
    return release.matchesPlatform() && release.runtimeId == QLatin1String(AiSecretaryModelRelease::kRuntimeId);
}

bool AiSecretaryModelService::localRuntimeAvailable() const
{
    return m_installed && isCompatible(m_installed->model);
}

bool AiSecretaryModelService::availableRuntimeSupported() const
{
    // Compares the runtime alone, while isCompatible also wants the platform to match.
    return m_available && m_available->runtimeId == QLatin1String(AiSecretaryModelRelease::kRuntimeId);
}

bool AiSecretaryModelService::incompatibleUpdate() const
{
    return m_available && !availableRuntimeSupported();
}

bool AiSecretaryModelService::needsUpdate() const
{
    // Also true when nothing is installed. Comparing ids is enough, since versions are weighed
    // before a release is put on offer.
    return m_available && (!m_installed || m_available->id != m_installed->model.id);
}

bool AiSecretaryModelService::canDownloadAvailable() const
{
    return needsUpdate() && availableRuntimeSupported() && !incompatibleUpdate();
}

bool AiSecretaryModelService::updatePending() const
{
    // A staged model counts as waiting only while it is still the release on offer.
    return m_updateRequested && m_pending && m_available && m_pending->model.id == m_available->id;
}

void AiSecretaryModelService::notify()
{
    m_nextChange.fire(); // idle waiters wake even after dispose, and then give up
    if (!m_disposed)
        emit changed();
}

void AiSecretaryModelService::dispose()
{
    m_disposed = true;
    m_nextChange.fire();
}

void AiSecretaryModelService::setAvailable(std::optional<AiSecretaryModelRelease> release, ModelCatalogOrigin origin)
{
    m_available = std::move(release);
    // Without a release there is no origin either, so a stale one cannot steer a later download
    // path.
    m_availableOrigin = m_available ? origin : ModelCatalogOrigin::None;
}

QCoro::Task<HttpHeaders> AiSecretaryModelService::defaultAuthHeaders()
{
    const std::optional<QString> token = co_await m_context.accessToken();
    // An empty token counts as signed out.
    if (!token || token->isEmpty())
        throw AiSecretaryRuntimeException(
            SpeechModelTexts::signInToDownloadFirst, AiSecretaryRuntimeException::kSignInRequired);
    const std::map<QString, QString> identity = co_await m_context.identityHeaders();
    HttpHeaders headers;
    headers.set("Authorization", "Bearer " + token->toUtf8());
    for (const auto &[name, value] : identity)
        headers.set(name.toUtf8(), value.toUtf8());
    co_return headers;
}

QCoro::Task<> AiSecretaryModelService::initialize()
{
    if (m_initialized)
        co_return;
    // A failed attempt is not kept: the next caller tries again.
    co_await m_initialization.run([this] { return initializeOnce(); });
}

QCoro::Task<> AiSecretaryModelService::initializeOnce()
{
    NativeAiSecretaryModelStorage &storage = *m_context.storage;
    // Everything is read into locals and stored after the last await, so a read that throws leaves
    // the members untouched and the next attempt starts afresh.
    std::optional<AiSecretaryInstalledModel> installed = co_await storage.readInstalled();
    std::optional<QString> rejected = co_await storage.readRejectedSha256();
    std::optional<AiSecretaryInstalledModel> pending;
    try {
        pending = co_await storage.readPending();
    } catch (const std::exception &) {
        pending.reset(); // a broken staged pointer is as good as none
    }
    const qint64 revision = co_await storage.readCatalogRevision();
    if (m_initialized)
        co_return;
    m_installed = std::move(installed);
    m_rejectedSha256 = std::move(rejected);
    m_pending = std::move(pending);
    // The higher revision counts: an installed model at 7 with a stored 5 gives 7.
    m_catalogRevision = std::max(m_installed ? m_installed->revision : 0, revision);
    m_initialized = true;
}

QCoro::Task<> AiSecretaryModelService::waitUntilIdle()
{
    // Tested again after each wake, because notify also fires for mere progress and another waiter
    // may have started work first.
    while (!m_disposed && (m_busy || m_switch.isRunning()))
        co_await m_nextChange.wait();
}

QCoro::Task<> AiSecretaryModelService::checkForUpdates(CancellationToken stop)
{
    if (m_disposed)
        co_return;
    // Named first: g++ 12 may destroy a capturing temporary of a co_await expression twice.
    QCoro::Task<> checking = m_check.run([this, stop] { return runCheck(stop); });
    co_await std::move(checking);
}

QCoro::Task<> AiSecretaryModelService::runCheck(CancellationToken stop)
{
    // A download or switch under way finishes before the check touches the state.
    co_await waitUntilIdle();
    if (m_disposed)
        co_return;
    m_busy = true;
    m_error.reset();
    m_checkNeededSignIn = false;
    // The check decides anew whether a staged model may go live; restorePendingUpdate sets the
    // flag again if so.
    m_updateRequested = false;
    notify();
    try {
        co_await initialize();
        // Comes before the catalogue is asked, so a staged model can still be activated when that
        // call fails.
        co_await restorePendingUpdate();
        QCoro::Task<> applying = applyCatalog(stop);
        co_await std::move(applying);
    } catch (const AiSecretaryRuntimeException &failure) {
        m_error = failure.message();
        m_checkNeededSignIn = failure.code() == AiSecretaryRuntimeException::kSignInRequired;
    } catch (const std::exception &) {
        m_error = m_installed ? SpeechModelTexts::updateCheckFailed : SpeechModelTexts::checkFailed;
    }
    if (stop.isCancelled()) {
        m_error.reset(); // stopped, not failed
        m_checkNeededSignIn = false;
    }
    // Must be cleared first: activateWhenIdle returns without work while m_busy is set, unless
    // told it runs during a check.
    m_busy = false;
    co_await activateWhenIdle();
    notify();
}

QCoro::Task<> AiSecretaryModelService::restorePendingUpdate()
{
    if (!m_pending || m_pending->model.sha256 == m_rejectedSha256 || !isCompatible(m_pending->model))
        co_return;
    // Without a usable installed model, any compatible staged one will do. Otherwise it needs
    // another id and a version and revision that canReplaceModelVersion accepts.
    const bool replaces = !localRuntimeAvailable()
        || (m_pending->model.id != m_installed->model.id
            && canReplaceModelVersion(
                m_pending->model.version, m_pending->revision, m_installed->model.version, m_installed->revision));
    if (!replaces)
        co_return;
    setAvailable(m_pending->model, ModelCatalogOrigin::None);
    m_updateRequested = true;
    // Passing true lets the activation run although this check itself holds m_busy.
    co_await activateWhenIdle(true);
}

QCoro::Task<> AiSecretaryModelService::applyCatalog(CancellationToken stop)
{
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> resolving = m_catalog.resolve(stop);
    std::optional<AiSecretaryCatalogResult> catalog = co_await std::move(resolving);
    if (!catalog) {
        // No answer withdraws the offer, unless a staged update is waiting for leases to close;
        // that one stays.
        if (!m_updateRequested)
            setAvailable(std::nullopt, ModelCatalogOrigin::None);
        co_return;
    }
    std::optional<AiSecretaryModelRelease> offered = catalog->model;
    ModelCatalogOrigin origin = catalog->origin;
    const qint64 revision = catalog->revision;
    // An installed model that cannot run here is not current, so it blocks no offer.
    const std::optional<AiSecretaryModelRelease> current
        = localRuntimeAvailable() ? std::optional(m_installed->model) : std::nullopt;
    if (offered) {
        // A rolled-back archive is refused by digest, whatever its id. The answer's revision is
        // not recorded either.
        if (offered->sha256 == m_rejectedSha256) {
            if (!m_updateRequested)
                setAvailable(current, ModelCatalogOrigin::None);
            co_return;
        }
        // The models an offer has to be measured against: the usable installed one and the
        // compatible staged one.
        std::vector<AiSecretaryInstalledModel> held;
        if (current)
            held.push_back(*m_installed);
        if (m_pending && isCompatible(m_pending->model))
            held.push_back(*m_pending);
        for (const AiSecretaryInstalledModel &model : held) {
            // The same id must mean the same package; a mismatch throws and ends up as the check's
            // error. Under another id, the offer must be able to replace each held model, or the
            // whole answer is dropped, its revision included.
            if (model.model.id == offered->id) {
                if (!model.model.samePackage(*offered))
                    throw FormatError("An immutable model package was modified");
            } else if (!canReplaceModelVersion(offered->version, revision, model.model.version, model.revision)) {
                if (!m_updateRequested)
                    setAvailable(current, ModelCatalogOrigin::None);
                co_return;
            }
        }
        // Another name for the archive already installed: nothing to fetch.
        if (current && offered->id != current->id && offered->sameArchive(*current)) {
            // With a installed and b offered for the same archive, the offer becomes a, so
            // needsUpdate sees equal ids and stays false.
            offered = current;
            origin = ModelCatalogOrigin::None;
        }
    }
    // A waiting staged update outlasts an answer that offers nothing or just the installed
    // release.
    if (m_updateRequested && (!offered || (current && offered->id == current->id)))
        co_return;
    // Stored before the members change, so a failed write leaves the offer and revision in memory
    // as they were.
    co_await m_context.storage->writeCatalogRevision(revision);
    m_catalogRevision = revision;
    setAvailable(offered, origin);
}

QCoro::Task<> AiSecretaryModelService::activateWhenIdle(bool duringCheck)
{
    // A caller arriving during a switch waits for it and starts none of its own.
    if (m_switch.isRunning()) {
        co_await m_switch.waitForEnd();
        co_return;
    }
    // The staged model goes live only when it was asked for, is still the release on offer and no
    // lease is open.
    if (m_disposed || m_activeLeases > 0 || (m_busy && !duringCheck) || !m_updateRequested || !m_pending || !m_available
        || m_pending->model.id != m_available->id)
        co_return;
    // Begun before the first await, so acquireModel waits and hands out no lease on the outgoing
    // model.
    m_switch.begin();
    const AiSecretaryInstalledModel staged = *m_pending;
    bool activated = false;
    try {
        co_await m_context.storage->activate(staged);
        activated = true;
    } catch (const std::exception &) {
        activated = false;
    }
    if (activated) {
        m_installed = staged;
    } else {
        m_error = SpeechModelTexts::activationFailed;
    }
    // Dropped after a failure too, so later calls do not repeat a failed activation from this
    // entry.
    m_pending.reset();
    m_updateRequested = false;
    // Ended before notify, so woken waiters and listeners find the switch over.
    m_switch.end();
    notify();
}

QCoro::Task<> AiSecretaryModelService::downloadAvailable()
{
    if (m_busy || m_switch.isRunning() || !m_available || m_disposed)
        co_return;
    if (!availableRuntimeSupported()) {
        m_error = SpeechModelTexts::incompatiblePackage;
        notify();
        co_return;
    }
    // Set with no await since the test above, so a second call made meanwhile returns at once.
    m_busy = true;
    m_error.reset();
    notify();
    try {
        co_await initialize();
        // Tested after initialize, which may only now have loaded the installed model.
        if (m_installed && m_available && m_installed->model.samePackage(*m_available)) {
            // already the active model
        } else if (incompatibleUpdate()) {
            m_error = SpeechModelTexts::needsNewerApp;
        } else {
            // Needed even when the release is already staged and nothing is fetched, since
            // activation requires this flag.
            m_updateRequested = true;
            co_await downloadAndSelect();
        }
    } catch (const AiSecretaryRuntimeException &failure) {
        m_error = failure.message();
    } catch (const std::exception &) {
        m_error = SpeechModelTexts::downloadFailed;
    }
    // With m_busy cleared, the staged model goes live now or, if leases are open, when the last is
    // released.
    m_busy = false;
    co_await activateWhenIdle();
    notify();
}

QCoro::Task<> AiSecretaryModelService::downloadAndSelect()
{
    if (!m_available)
        co_return;
    // A copy, so path, digest and revision stay those of one release across the awaits below.
    const AiSecretaryInstalledModel model {*m_available, m_catalogRevision};
    if (m_pending && m_pending->model.samePackage(model.model))
        co_return; // staged already
    m_downloading = true;
    m_downloadProgress = 0.0;
    notify();
    // A release restored from disk has no catalogue of origin; it is fetched as the unified catalogue's.
    const QString path
        = (m_availableOrigin == ModelCatalogOrigin::Legacy ? kLegacyDownload : kUnifiedDownload) + model.model.id;
    // Kept until m_downloading is cleared and listeners are told, then rethrown for
    // downloadAvailable to turn into a text.
    std::exception_ptr failure;
    try {
        const QString destination = co_await m_context.storage->prepareArchiveDestination(model);
        EncryptedModelDownloader::Request request;
        request.destination = destination;
        request.sha256 = model.model.sha256;
        request.sizeBytes = model.model.sizeBytes;
        request.downloadPath = path;
        request.taskId = u"vospel_"_s + model.model.id;
        request.statusLabel = model.model.name + SpeechModelTexts::recognitionDownloadLabelSuffix;
        // Throws when nobody is signed in, which ends the download before any transfer starts.
        request.headers = co_await defaultAuthHeaders();
        const qint64 total = model.model.sizeBytes;
        request.onProgress = [this, total](qint64 bytes) { reportDownloadProgress(bytes, total); };
        EncryptedModelDownloader downloader(*m_context.client, *m_context.clock, m_context.host, request);
        co_await downloader.download();
        co_await m_context.storage->commitDownloadedArchive(model);
        // Set only after the archive is committed, so a failure earlier leaves the previous staged
        // model in place.
        m_pending = model;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    m_downloading = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void AiSecretaryModelService::reportDownloadProgress(qint64 bytes, qint64 total)
{
    // 50 of 200 bytes gives 0.25; a total of zero gives 0 instead of a division by zero.
    const double fraction = total > 0 ? std::clamp(double(bytes) / double(total), 0.0, 1.0) : 0.0;
    // Measured from the last value reported: after 0.25, 0.255 is dropped and 0.27 passes.
    // Reaching 1.0 passes however small the step.
    if (std::abs(fraction - m_downloadProgress) < 0.01 && fraction != 1.0)
        return;
    if (fraction == m_downloadProgress && fraction == 1.0)
        return; // 100 % is noted once
    m_downloadProgress = fraction;
    notify();
}

QCoro::Task<> AiSecretaryModelService::ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress)
{
    co_await initialize();
    if (localRuntimeAvailable())
        co_return;
    // Each caller has its own progress object, made outside the shared run and kept until that run
    // ends.
    const ModelInstallProgress progress(*this, SpeechModelTexts::downloadingFirstTime, onStatus, onProgress);
    // Named first: g++ 12 destroys the captures of a lambda made inside a co_await expression twice, and the
    // callers' callbacks hold weak references.
    QCoro::Task<> installing = m_installation.run([this, onStatus] { return install(onStatus); });
    co_await std::move(installing);
}

QCoro::Task<> AiSecretaryModelService::install(StatusCallback onStatus)
{
    // Work already under way may bring the model, in which case nothing is left to do.
    co_await waitUntilIdle();
    if (localRuntimeAvailable())
        co_return;
    // The check is skipped when a release that can be downloaded is already known.
    if (!m_disposed && !canDownloadAvailable()) {
        if (onStatus)
            onStatus(SpeechModelTexts::checkingRecognition);
        co_await checkForUpdates();
        // Another waiter may have started work as the check ended, and downloadAvailable does
        // nothing while the service is busy.
        co_await waitUntilIdle();
    }
    if (!m_disposed && !localRuntimeAvailable() && canDownloadAvailable())
        co_await downloadAvailable();
    // Checks and downloads report through m_error instead of throwing, so success is judged by
    // whether a usable model is there.
    if (!localRuntimeAvailable())
        throw AiSecretaryRuntimeException(m_error.value_or(SpeechModelTexts::recognitionNotLoaded));
}

QCoro::Task<AiSecretaryModelLease> AiSecretaryModelService::acquireModel()
{
    co_await initialize();
    co_await m_switch.waitForEnd();
    // Tested after both waits, since a switch may have replaced the installed model.
    if (!localRuntimeAvailable())
        throw ModelStateError(SpeechModelTexts::noUsableModel.toStdString());
    // Counted before the lease is returned, with no await after the test, so no activation can
    // begin in between.
    ++m_activeLeases;
    co_return AiSecretaryModelLease(*this, *m_installed);
}

QCoro::Task<> AiSecretaryModelService::releaseLease()
{
    if (m_activeLeases > 0)
        --m_activeLeases;
    // Closing the last lease is what lets an update staged during a recognition go live.
    co_await activateWhenIdle();
}

QCoro::Task<bool> AiSecretaryModelService::isModelReady()
{
    if (m_disposed)
        co_return false;
    try {
        co_await initialize();
    } catch (const std::exception &) {
        co_return false;
    }
    // Asked again because the service may have been disposed during initialize.
    co_return !m_disposed && localRuntimeAvailable();
}

QCoro::Task<std::optional<QString>> AiSecretaryModelService::modelFilePath(AiSecretaryInstalledModel model)
{
    std::optional<QString> path = co_await m_context.storage->modelFilePath(std::move(model));
    co_return path;
}

QCoro::Task<std::optional<AiSecretaryInstalledModel>> AiSecretaryModelService::restoreAfterPreparationFailure(
    AiSecretaryInstalledModel failed)
{
    co_await initialize();
    co_await m_switch.waitForEnd();
    // Rolls back only if the failed package is still the active one; after an update or an earlier
    // rollback the answer is none.
    if (m_disposed || !m_installed || !m_installed->model.samePackage(failed.model))
        co_return std::nullopt;
    // Shares the switch with activation, so no activation or new lease starts until the rollback
    // ends.
    m_switch.begin();
    std::optional<AiSecretaryInstalledModel> restored;
    std::exception_ptr failure;
    try {
        restored = co_await m_context.storage->restorePrevious(failed);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (restored) {
        // From here on checks refuse this archive, whether it is offered by a catalogue or found
        // staged.
        m_rejectedSha256 = failed.model.sha256;
        m_installed = restored;
        // An offer of the failed archive gives way to the restored model, so it is not presented
        // as an update.
        if (m_available && m_available->sha256 == failed.model.sha256)
            setAvailable(restored->model, ModelCatalogOrigin::None);
        m_error = SpeechModelTexts::preparationRolledBack;
    }
    // The switch ends before any rethrow; otherwise later leases and checks would wait forever.
    m_switch.end();
    notify();
    if (failure)
        std::rethrow_exception(failure);
    co_return restored;
}
