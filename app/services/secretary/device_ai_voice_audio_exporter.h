#pragma once

#include "app/services/secretary/ai_voice_audio_exporter.h"
#include "engine/binary_messenger.h"

#include <memory>
#include <string>

class Clock;
class FileOpener;
class GalleryExportService;

// The exporter of this desktop: merges through the host's "com.zelmora.app/voice_audio" channel into the exports
// folder, and shares by saving the file into Downloads under its export name and opening that folder.
class DeviceAiVoiceAudioExporter : public AiVoiceAudioExporter {
public:
    static inline const std::string kChannelName = "com.zelmora.app/voice_audio";

    // exportsFolder: where merged files go; older ones are removed after a day.
    DeviceAiVoiceAudioExporter(BinaryMessenger appEnd, Clock &clock, GalleryExportService &downloads,
        FileOpener &opener, QString exportsFolder);

    QCoro::Task<AiVoiceExportFile> prepare(QList<AiVoiceNote> notes) override;
    QCoro::Task<> share(AiVoiceExportFile file, QRect anchor) override;
    QCoro::Task<> cancel() override;

    // "zelmora_voice_exports" in the private temporary folder; empty when that folder cannot be made safe.
    static QString defaultExportsFolder();
    // The MIME type of an audio file by its extension (".m4a" gives "audio/mp4").
    static QString mime(const QString &extension);

private:
    QCoro::Task<AiVoiceExportFile> merge(QList<AiVoiceNote> notes, QString stamp);

    BinaryMessenger m_messenger;
    Clock &m_clock;
    GalleryExportService &m_downloads;
    FileOpener &m_opener;
    QString m_exportsFolder;
    bool m_cancelled = false;
};

std::unique_ptr<AiVoiceAudioExporter> createVoiceAudioExporter(
    BinaryMessenger appEnd, Clock &clock, GalleryExportService &downloads, FileOpener &opener);
