#pragma once

#include "app/models/speech_models/zelmora_tts_installed_model.h"
#include "app/services/speech_models/model_pointer_folder.h"
#include "engine/binary_messenger.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The speech synthesis model folder, "zelmora_tts_models" in the application-support folder, in the same layout
// as the speech recognition one: archives, "active.json", "pending.json", "previous.json", "catalog-revision" and
// "rejected-sha256". These are the file steps of the synthesis model service, which decides when to take them.
class ZelmoraTtsModelStorage {
public:
    using SupportPath = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr const char *kFolderName = "zelmora_tts_models";
    static inline const QString kActive = QStringLiteral("active.json");
    static inline const QString kPending = QStringLiteral("pending.json");
    static inline const QString kPrevious = QStringLiteral("previous.json");

    // host: checks digests of large archives (none: checked here). supportPath: getSupportPathOrNull unless given.
    explicit ZelmoraTtsModelStorage(std::optional<BinaryMessenger> host, SupportPath supportPath = {});

    // The folder; throws ModelFileError("No persistent storage for Zelmora TTS") without a support folder.
    QCoro::Task<QString> defaultRoot();
    // The folder, made with its ".nomedia" marker.
    QCoro::Task<QString> ensurePrivateRoot();
    QCoro::Task<QString> archivePath(QString releaseId);

    // The pointer's model with its archive path recomputed from the folder; none for a missing, broken or foreign
    // pointer, a platform this build cannot use, or an archive that is missing, of the wrong size or, with
    // verifyHash, of the wrong digest. Never throws.
    QCoro::Task<std::optional<ZelmoraTtsInstalledModel>> readPointer(QString name, bool verifyHash = false);
    QCoro::Task<> writePointer(QString name, ZelmoraTtsInstalledModel model);
    // Deletes the pointer; failures are ignored.
    QCoro::Task<> removePointer(QString name);
    // Writes "pending.json" for the archive and answers the staged model.
    QCoro::Task<ZelmoraTtsInstalledModel> stage(ZelmoraTtsModelRelease release, qint64 revision, QString archivePath);

    // The trimmed text of "catalog-revision" as an integer; 0 when missing or unreadable (a negative value stays).
    QCoro::Task<qint64> readCatalogRevision();
    QCoro::Task<> writeCatalogRevision(qint64 revision);
    QCoro::Task<std::optional<QString>> readRejectedSha256();
    QCoro::Task<> writeRejectedSha256(QString sha256);

    // The activation's file steps: the current model becomes previous, the staged one active, "pending.json" goes,
    // and so do the archives of every other release.
    QCoro::Task<> activate(ZelmoraTtsInstalledModel staged, std::optional<ZelmoraTtsInstalledModel> current);
    // The rollback's file steps: the failed digest is rejected, then the previous model is active again.
    QCoro::Task<> restore(ZelmoraTtsInstalledModel previous, QString failedSha256);

private:
    QCoro::Task<ModelPointerFolder> folder();
    QCoro::Task<ModelPointerFolder> preparedFolder();

    std::optional<BinaryMessenger> m_host;
    SupportPath m_supportPath;
};
