/*
 * Keeps the record of speech models on disk as small pointer files in one folder under the support
 * path, beside the archives they name. A model is staged under the pending pointer, then
 * activation moves it to the active pointer and records the one it replaces as previous. Restoring
 * points active back at an earlier model and records the hash of the failed one. No pointer is
 * cached here: each call resolves the folder again and works on the files, so the order of writes
 * within a call decides what a later start finds.
 */
#include "app/services/speech_models/zelmora_tts_model_storage.h"

#include "app/services/speech_models/encrypted_model_archive.h"
#include "app/services/speech_models/model_file_error.h"
#include "app/storage/storage_paths.h"
#include "app/utils/speech_models/model_version.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTtsCatalogRevision = u"catalog-revision"_s;
const QString kTtsRejectedSha256 = u"rejected-sha256"_s;

} // namespace

// An empty supportPath falls back to getSupportPathOrNull, so a caller can put the folder
// elsewhere by passing its own function.
ZelmoraTtsModelStorage::ZelmoraTtsModelStorage(std::optional<BinaryMessenger> host, SupportPath supportPath)
    : m_host(std::move(host))
    , m_supportPath(supportPath ? std::move(supportPath) : SupportPath(getSupportPathOrNull))
{
}

// Throws ModelFileError when there is no support path, so callers never get a folder built on an
// empty root.
QCoro::Task<ModelPointerFolder> ZelmoraTtsModelStorage::folder()
{
    const std::optional<QString> support = co_await m_supportPath();
    if (!support)
        throw ModelFileError("No persistent storage for Zelmora TTS");
    co_return ModelPointerFolder(*support + u'/' + QLatin1String(kFolderName));
}

QCoro::Task<ModelPointerFolder> ZelmoraTtsModelStorage::preparedFolder()
{
    ModelPointerFolder models = co_await folder();
    models.ensure();
    co_return models;
}

QCoro::Task<QString> ZelmoraTtsModelStorage::defaultRoot()
{
    const ModelPointerFolder models = co_await folder();
    co_return models.root();
}

QCoro::Task<QString> ZelmoraTtsModelStorage::ensurePrivateRoot()
{
    const ModelPointerFolder models = co_await preparedFolder();
    co_return models.root();
}

QCoro::Task<QString> ZelmoraTtsModelStorage::archivePath(QString releaseId)
{
    const ModelPointerFolder models = co_await folder();
    co_return models.archivePath(releaseId);
}

// Gives a model only when the pointer parses, fits this platform and its archive matches; anything
// else, a std::exception included, reads as no model.
QCoro::Task<std::optional<ZelmoraTtsInstalledModel>> ZelmoraTtsModelStorage::readPointer(QString name, bool verifyHash)
{
    try {
        const ModelPointerFolder models = co_await folder();
        const std::optional<QByteArray> bytes = models.read(name);
        if (!bytes)
            co_return std::nullopt;
        const std::optional<ordered_json> root
            = json::parse(std::string_view(bytes->constData(), size_t(bytes->size())));
        if (!root || !root->is_object())
            co_return std::nullopt;
        ZelmoraTtsInstalledModel installed = ZelmoraTtsInstalledModel::fromJson(*root);
        if (!installed.release.matchesPlatform())
            co_return std::nullopt;
        // The path is rebuilt from the release id, so an archive is found only under the name
        // archivePath() gives that id, whatever path was staged.
        installed.archivePath = models.archivePath(installed.release.id);
        // Without verifyHash no digest is passed, and the check has just the expected size to go
        // by.
        const std::optional<QString> digest = verifyHash ? std::optional(installed.release.sha256) : std::nullopt;
        // Named tasks in conditions: see CONTRIBUTING.md.
        QCoro::Task<bool> checking
            = EncryptedModelArchive::matches(installed.archivePath, installed.release.sizeBytes, digest, m_host);
        if (!co_await std::move(checking))
            co_return std::nullopt;
        co_return installed;
    } catch (const std::exception &) {
        // Whatever is wrong with a pointer, it names no model.
    }
    co_return std::nullopt;
}

QCoro::Task<> ZelmoraTtsModelStorage::writePointer(QString name, ZelmoraTtsInstalledModel model)
{
    const ModelPointerFolder models = co_await preparedFolder();
    models.writeJson(name, model.toJson());
}

QCoro::Task<> ZelmoraTtsModelStorage::removePointer(QString name)
{
    const ModelPointerFolder models = co_await folder();
    models.remove(name);
}

QCoro::Task<ZelmoraTtsInstalledModel> ZelmoraTtsModelStorage::stage(
    ZelmoraTtsModelRelease release, qint64 revision, QString archivePath)
{
    ZelmoraTtsInstalledModel staged {std::move(release), revision, std::move(archivePath)};
    co_await writePointer(kPending, staged);
    co_return staged;
}

QCoro::Task<qint64> ZelmoraTtsModelStorage::readCatalogRevision()
{
    const ModelPointerFolder models = co_await folder();
    const qint64 stored = models.readNumber(kTtsCatalogRevision);
    // One past any count came from a spoiled answer: it counts as none, or no later revision would look new.
    const bool counts = stored >= -kMostCatalogRevision && stored <= kMostCatalogRevision;
    co_return counts ? stored : 0;
}

QCoro::Task<> ZelmoraTtsModelStorage::writeCatalogRevision(qint64 revision)
{
    const ModelPointerFolder models = co_await preparedFolder();
    models.write(kTtsCatalogRevision, QByteArray::number(revision));
}

QCoro::Task<std::optional<QString>> ZelmoraTtsModelStorage::readRejectedSha256()
{
    const ModelPointerFolder models = co_await folder();
    std::optional<QString> rejected = models.readTrimmedText(kTtsRejectedSha256);
    co_return rejected;
}

QCoro::Task<> ZelmoraTtsModelStorage::writeRejectedSha256(QString sha256)
{
    const ModelPointerFolder models = co_await folder();
    models.write(kTtsRejectedSha256, sha256.toUtf8());
}

// Makes the staged model active and keeps the replaced one for a rollback. Active is written
// before pending is removed, so a stop between the two leaves the new model named twice rather
// than not at all.
QCoro::Task<> ZelmoraTtsModelStorage::activate(
    ZelmoraTtsInstalledModel staged, std::optional<ZelmoraTtsInstalledModel> current)
{
    const ModelPointerFolder models = co_await preparedFolder();
    if (current)
        models.writeJson(kPrevious, current->toJson());
    models.writeJson(kActive, staged.toJson());
    models.remove(kPending);
    // With A active and B staged, previous names A, active names B, and archives other than A's
    // and B's go. This comes last, after the pointers have moved on.
    QStringList kept {staged.release.id};
    if (current)
        kept.append(current->release.id);
    models.removeArchivesExcept(kept);
}

QCoro::Task<> ZelmoraTtsModelStorage::restore(ZelmoraTtsInstalledModel previous, QString failedSha256)
{
    // The hash is stored before the pointer changes, so a stop in between cannot leave the old
    // model active with the failed one unrecorded.
    co_await writeRejectedSha256(std::move(failedSha256));
    co_await writePointer(kActive, std::move(previous));
}
