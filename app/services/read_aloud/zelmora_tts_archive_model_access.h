#pragma once

#include "app/services/read_aloud/zelmora_tts_model_access.h"

// A synthesis model that is one archive file on disk, lent without a model service: for the developer tool and
// the benchmark, which read aloud with an archive they are given. Counts its leases; never rolls back.
class ZelmoraTtsArchiveModelAccess final : public ZelmoraTtsModelAccess {
public:
    // Reads the whole file once to learn its SHA-256, which the host checks before it loads the archive.
    explicit ZelmoraTtsArchiveModelAccess(QString archivePath);

    QCoro::Task<bool> isModelReady() override;
    QCoro::Task<> ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus) override;
    QCoro::Task<ZelmoraTtsInstalledModel> acquireLease() override;
    QCoro::Task<> releaseLease() override;
    QCoro::Task<bool> restoreAfterPreparationFailure(ZelmoraTtsInstalledModel failed) override;

    int heldLeases() const { return m_held; }

private:
    ZelmoraTtsInstalledModel m_model;
    bool m_readable = false;
    int m_held = 0;
};
