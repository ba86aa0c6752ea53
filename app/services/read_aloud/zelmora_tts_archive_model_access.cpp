/*
 * Lends a single archive file as a speech model and downloads nothing. The constructor hashes the
 * file once; the other methods answer from that result, so an unreadable file is refused at
 * install and at lease time, and a later change to the file goes unnoticed here.
 */
#include "app/services/read_aloud/zelmora_tts_archive_model_access.h"

#include "app/services/speech_models/zelmora_tts_runtime_exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

ZelmoraTtsArchiveModelAccess::ZelmoraTtsArchiveModelAccess(QString archivePath)
{
    m_model.archivePath = QFileInfo(archivePath).absoluteFilePath();
    QFile file(m_model.archivePath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both steps must succeed: after a failed read the checksum stays unset and the model is never
    // ready.
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file)) {
        m_model.release.sha256 = QString::fromLatin1(hash.result().toHex());
        m_readable = true;
    }
}

QCoro::Task<bool> ZelmoraTtsArchiveModelAccess::isModelReady()
{
    co_return m_readable;
}

QCoro::Task<> ZelmoraTtsArchiveModelAccess::ensureInstalled(ProgressCallback, StatusCallback)
{
    if (!m_readable)
        throw ZelmoraTtsRuntimeException(
            QStringLiteral("Zelmora TTS моделі жүктелмеді. Интернет байланысын тексеріңіз."));
    co_return;
}

QCoro::Task<ZelmoraTtsInstalledModel> ZelmoraTtsArchiveModelAccess::acquireLease()
{
    if (!m_readable)
        throw ZelmoraTtsRuntimeException(
            QStringLiteral("Zelmora TTS моделі әлі жүктелмеген."), QStringLiteral("model_missing"));
    ++m_held;
    ZelmoraTtsInstalledModel model = m_model; // a copy: co_return moves from the name it is given
    co_return model;
}

QCoro::Task<> ZelmoraTtsArchiveModelAccess::releaseLease()
{
    // Stops at zero, so one release too many does not swallow a later lease.
    m_held = std::max(0, m_held - 1);
    co_return;
}

QCoro::Task<bool> ZelmoraTtsArchiveModelAccess::restoreAfterPreparationFailure(ZelmoraTtsInstalledModel)
{
    co_return false; // one file: nothing earlier to go back to
}
