#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/services/speech_models/model_pointer_folder.h"
#include "engine/binary_messenger.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The speech recognition model folder, "ai_secretary_models" in the application-support folder: the archives
// and the pointers that say which one is active ("active.json"), staged ("pending.json") and was active before
// ("previous.json"), the last catalogue revision and the digest of the archive that last failed to prepare.
// A pointer names only an archive that passed its digest check, so nothing half-written is ever loaded. Its one
// writer is the speech recognition model service.
class NativeAiSecretaryModelStorage {
public:
    using SupportPath = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr const char *kFolderName = "ai_secretary_models";

    // host: checks digests of large archives (none: checked here). supportPath: getSupportPathOrNull unless given.
    explicit NativeAiSecretaryModelStorage(std::optional<BinaryMessenger> host, SupportPath supportPath = {});

    // Every operation throws ModelFileError("No persistent model storage") without an application-support folder.

    // "active.json", or "previous.json" when the active record is unusable or names the rejected archive.
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> readInstalled();
    // "pending.json"; a broken pointer or a missing archive throws (FormatError, ModelFileError).
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> readPending();
    // 0 when missing, unreadable or negative.
    QCoro::Task<qint64> readCatalogRevision();
    QCoro::Task<> writeCatalogRevision(qint64 revision);
    QCoro::Task<std::optional<QString>> readRejectedSha256();
    // The archive file the download must produce; makes the folder.
    QCoro::Task<QString> prepareArchiveDestination(AiSecretaryInstalledModel model);
    // Checks the downloaded archive's digest, limits it to its owner and stages it in "pending.json"; throws
    // FormatError("Model package checksum mismatch") when it fails the check.
    QCoro::Task<> commitDownloadedArchive(AiSecretaryInstalledModel model);
    // Makes the verified archive active, the former active one previous, and deletes the other archives.
    QCoro::Task<> activate(AiSecretaryInstalledModel model);
    // After the active model failed to prepare: the verified previous model becomes active again and the failed
    // archive's digest is remembered as rejected. None, and nothing changed, when there is no such model.
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restorePrevious(AiSecretaryInstalledModel failed);
    // The model's archive when the file exists.
    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel model);

private:
    QCoro::Task<ModelPointerFolder> folder();
    QCoro::Task<ModelPointerFolder> preparedFolder();
    // Makes the folder; the first time, also deletes what earlier releases left in it.
    void prepare(const ModelPointerFolder &models);
    void cleanUpLegacyFilesOnce(const ModelPointerFolder &folder);
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> read(QString name);
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> readSafely(QString name);
    QCoro::Task<bool> isVerified(ModelPointerFolder folder, AiSecretaryModelRelease release);

    std::optional<BinaryMessenger> m_host;
    SupportPath m_supportPath;
    bool m_legacyCleanupDone = false;
};

// The storage the speech recognition model service owns.
std::unique_ptr<NativeAiSecretaryModelStorage> createAiSecretaryModelStorage(std::optional<BinaryMessenger> host);
