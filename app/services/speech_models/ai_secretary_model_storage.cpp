/*
 * Moves a speech model archive through its stages: a path is handed out for the download, the
 * finished file is checked and recorded as pending, activation makes it active, and a failure can
 * bring the former model back. The state lives on disk in small pointer files, looked up anew by
 * each operation. Pointer reads share one routine that tests just size and magic, while the steps
 * that write a model pointer first compare the full digest. The order of the writes matters, since
 * a step may stop midway.
 */
#include "app/services/speech_models/ai_secretary_model_storage.h"

#include "app/services/speech_models/encrypted_model_archive.h"
#include "app/services/speech_models/model_file_error.h"
#include "app/services/speech_models/model_file_operations.h"
#include "app/storage/storage_paths.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/speech_models/model_version.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kActive = u"active.json"_s;
const QString kPending = u"pending.json"_s;
const QString kPrevious = u"previous.json"_s;
const QString kCatalogRevision = u"catalog-revision"_s;
const QString kRejectedSha256 = u"rejected-sha256"_s;

// The folder only ever runs archives for this runtime.
void requireVospelRuntime(const AiSecretaryInstalledModel &model)
{
    if (model.model.runtimeId != QLatin1String(AiSecretaryModelRelease::kRuntimeId))
        throw FormatError("Unsupported speech recognition model runtime");
}

} // namespace

// An empty supportPath is replaced by getSupportPathOrNull, so folder() can call m_supportPath
// without a test.
NativeAiSecretaryModelStorage::NativeAiSecretaryModelStorage(
    std::optional<BinaryMessenger> host, SupportPath supportPath)
    : m_host(std::move(host))
    , m_supportPath(supportPath ? std::move(supportPath) : SupportPath(getSupportPathOrNull))
{
}

std::unique_ptr<NativeAiSecretaryModelStorage> createAiSecretaryModelStorage(std::optional<BinaryMessenger> host)
{
    return std::make_unique<NativeAiSecretaryModelStorage>(std::move(host));
}

QCoro::Task<ModelPointerFolder> NativeAiSecretaryModelStorage::folder()
{
    const std::optional<QString> support = co_await m_supportPath();
    if (!support)
        throw ModelFileError("No persistent model storage");
    co_return ModelPointerFolder(*support + u'/' + QLatin1String(kFolderName));
}

// For operations that may be the first to write. Plain reads use folder() and create nothing.
QCoro::Task<ModelPointerFolder> NativeAiSecretaryModelStorage::preparedFolder()
{
    ModelPointerFolder models = co_await folder();
    prepare(models);
    co_return models;
}

void NativeAiSecretaryModelStorage::prepare(const ModelPointerFolder &models)
{
    models.ensure();
    cleanUpLegacyFilesOnce(models);
}

void NativeAiSecretaryModelStorage::cleanUpLegacyFilesOnce(const ModelPointerFolder &models)
{
    if (m_legacyCleanupDone)
        return;
    // Set before the deletions, which fail quietly: a file that can't be removed now is not tried
    // again by this object.
    m_legacyCleanupDone = true;
    // Unpacked models and weights of earlier releases: large, and never read again.
    modelFiles::removeQuietly(models.filePath(u"unpacked"_s));
    modelFiles::removeQuietly(models.filePath(u"desktop"_s));
    static const QStringList kLegacySuffixes {u"data"_s, u"onnx"_s, u"nemo"_s, u"pt"_s, u"ttspkg"_s};
    // Looks at files directly in the folder, hidden ones included. The suffix is what follows the
    // last dot, in lower case, so "Old.ONNX" goes while "active.json" and "catalog-revision" stay.
    const QFileInfoList entries = QDir(models.root()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (kLegacySuffixes.contains(entry.suffix().toLower()))
            modelFiles::removeQuietly(entry.absoluteFilePath());
    }
}

// Compares the whole digest, unlike read(). The parameters are taken by value so that they live in
// the coroutine across the wait.
QCoro::Task<bool> NativeAiSecretaryModelStorage::isVerified(ModelPointerFolder models, AiSecretaryModelRelease release)
{
    const bool verified = co_await EncryptedModelArchive::matches(
        models.archivePath(release.id), release.sizeBytes, release.sha256, m_host);
    co_return verified;
}

// Has three outcomes: none when the pointer is absent or names another runtime, an exception when
// the pointer or its archive is broken, otherwise the record.
QCoro::Task<std::optional<AiSecretaryInstalledModel>> NativeAiSecretaryModelStorage::read(QString name)
{
    const ModelPointerFolder models = co_await folder();
    // Without the folder the cleanup is not called, which leaves its one run for a later
    // operation.
    if (models.exists())
        cleanUpLegacyFilesOnce(models);
    const std::optional<QByteArray> bytes = models.read(name);
    if (!bytes)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parse(std::string_view(bytes->constData(), size_t(bytes->size())));
    if (!root || !root->is_object())
        throw FormatError("Invalid model pointer");
    AiSecretaryInstalledModel installed = AiSecretaryInstalledModel::fromJson(*root);
    // Another runtime counts as no model here, whereas the writing operations throw for it.
    if (installed.model.runtimeId != QLatin1String(AiSecretaryModelRelease::kRuntimeId))
        co_return std::nullopt;
    // No digest is passed, so a read costs a look at size and magic instead of hashing a large
    // archive.
    const bool usable = co_await EncryptedModelArchive::matches(
        models.archivePath(installed.model.id), installed.model.sizeBytes, std::nullopt, m_host);
    if (!usable)
        throw FormatError("Installed Vospel model archive is missing");
    co_return installed;
}

// Turns the two expected failures into "no model", so that one broken pointer doesn't keep
// readInstalled() from trying the next. Other exceptions still pass.
QCoro::Task<std::optional<AiSecretaryInstalledModel>> NativeAiSecretaryModelStorage::readSafely(QString name)
{
    try {
        std::optional<AiSecretaryInstalledModel> installed = co_await read(name);
        co_return installed;
    } catch (const FormatError &) {
    } catch (const ModelFileError &) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AiSecretaryInstalledModel>> NativeAiSecretaryModelStorage::readInstalled()
{
    // Read outside readSafely(), so a missing support folder still reaches the caller as an
    // exception.
    const std::optional<QString> rejected = co_await readRejectedSha256();
    std::optional<AiSecretaryInstalledModel> active = co_await readSafely(kActive);
    // With no rejected digest stored, the comparison with the empty optional is unequal and the
    // active model is returned.
    if (active && active->model.sha256 != rejected)
        co_return active;
    std::optional<AiSecretaryInstalledModel> previous = co_await readSafely(kPrevious);
    if (previous && previous->model.sha256 == rejected)
        co_return std::nullopt;
    co_return previous;
}

QCoro::Task<std::optional<AiSecretaryInstalledModel>> NativeAiSecretaryModelStorage::readPending()
{
    std::optional<AiSecretaryInstalledModel> pending = co_await read(kPending);
    co_return pending;
}

QCoro::Task<qint64> NativeAiSecretaryModelStorage::readCatalogRevision()
{
    const ModelPointerFolder models = co_await folder();
    const qint64 stored = models.readNumber(kCatalogRevision);
    // One past any count came from a spoiled answer: it counts as none, or no later revision would look new.
    const bool counts = stored >= 0 && stored <= kMostCatalogRevision;
    co_return counts ? stored : 0;
}

QCoro::Task<> NativeAiSecretaryModelStorage::writeCatalogRevision(qint64 revision)
{
    const ModelPointerFolder models = co_await preparedFolder();
    models.write(kCatalogRevision, QByteArray::number(revision));
}

QCoro::Task<std::optional<QString>> NativeAiSecretaryModelStorage::readRejectedSha256()
{
    const ModelPointerFolder models = co_await folder();
    std::optional<QString> rejected = models.readTrimmedText(kRejectedSha256);
    co_return rejected;
}

// No pointer is written yet: a download that stops halfway leaves nothing that names its file.
QCoro::Task<QString> NativeAiSecretaryModelStorage::prepareArchiveDestination(AiSecretaryInstalledModel model)
{
    requireVospelRuntime(model);
    const ModelPointerFolder models = co_await preparedFolder();
    co_return models.archivePath(model.model.id);
}

QCoro::Task<> NativeAiSecretaryModelStorage::commitDownloadedArchive(AiSecretaryInstalledModel model)
{
    requireVospelRuntime(model);
    const ModelPointerFolder models = co_await preparedFolder();
    // Named tasks in conditions: see CONTRIBUTING.md.
    QCoro::Task<bool> verifying = isVerified(models, model.model);
    if (!co_await std::move(verifying))
        throw FormatError("Model package checksum mismatch");
    modelFiles::restrictToOwner(models.archivePath(model.model.id));
    // Written last, after the digest check, so a pending pointer never names an archive that
    // failed it.
    models.writeJson(kPending, model.toJson());
}

QCoro::Task<> NativeAiSecretaryModelStorage::activate(AiSecretaryInstalledModel model)
{
    requireVospelRuntime(model);
    const ModelPointerFolder models = co_await folder();
    QCoro::Task<bool> verifying = isVerified(models, model.model);
    if (!co_await std::move(verifying))
        throw FormatError("Staged Vospel model failed verification");
    // Must be read before the pointers change. It never yields the rejected model, so that one
    // can't be recorded as previous below.
    const std::optional<AiSecretaryInstalledModel> current = co_await readInstalled();
    prepare(models);
    // Activating the same id again must not make a model its own predecessor.
    if (current && current->model.id != model.model.id)
        models.writeJson(kPrevious, current->toJson());
    // Follows the previous pointer: a stop between the two writes leaves the old active record in
    // force. Pending is removed after this, so the new model is named by a pointer throughout.
    models.writeJson(kActive, model.toJson());
    models.remove(kPending);
    QStringList kept {model.model.id};
    if (current)
        kept.append(current->model.id);
    // Deletion comes last, when no pointer still needs the old files. Activating B while A is
    // current keeps A and B and drops an older C.
    models.removeArchivesExcept(kept);
}

QCoro::Task<std::optional<AiSecretaryInstalledModel>> NativeAiSecretaryModelStorage::restorePrevious(
    AiSecretaryInstalledModel failed)
{
    std::optional<AiSecretaryInstalledModel> previous = co_await readSafely(kPrevious);
    // previous.json is left as it is by a restore, so afterwards it names the same model as
    // active.json. If that model fails too, the digests are equal and the answer is none, which
    // ends the fallback.
    if (!previous || previous->model.sha256 == failed.model.sha256)
        co_return std::nullopt;
    const ModelPointerFolder models = co_await folder();
    // readSafely() tested just size and magic, so the digest is compared before anything is
    // written.
    QCoro::Task<bool> verifying = isVerified(models, previous->model);
    if (!co_await std::move(verifying))
        co_return std::nullopt;
    // Goes before the active pointer: if the second write doesn't happen, readInstalled() skips
    // the failed model by this digest and still finds the previous one.
    models.write(kRejectedSha256, failed.model.sha256.toUtf8());
    models.writeJson(kActive, previous->toJson());
    co_return previous;
}

QCoro::Task<std::optional<QString>> NativeAiSecretaryModelStorage::modelFilePath(AiSecretaryInstalledModel model)
{
    const ModelPointerFolder models = co_await folder();
    const QString archive = models.archivePath(model.model.id);
    // Tests existence alone, neither size nor digest.
    co_return QFileInfo(archive).isFile() ? std::optional<QString>(archive) : std::nullopt;
}
