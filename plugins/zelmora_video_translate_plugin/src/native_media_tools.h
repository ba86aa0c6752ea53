#pragma once

#include "engine/binary_messenger.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"

// The media tools of the video plug-in, over its method channel "zelmora_video_translate_plugin". Channel errors
// (and a missing plug-in) pass to the caller unchanged.
class NativeMediaTools : public MediaTools {
public:
    static constexpr const char *kChannelName = "zelmora_video_translate_plugin";

    explicit NativeMediaTools(BinaryMessenger appEnd);

    // Reports the tools ready at once; nothing to prepare.
    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest> manifest, ToolsProgressCallback onProgress) override;
    QCoro::Task<double> probeDurationSeconds(QString videoPath) override;
    QCoro::Task<QString> extractAudio(QString videoPath, QString outPath) override;
    // Sends only the segments with expanded timing.
    QCoro::Task<QString> remux(
        QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline) override;

private:
    BinaryMessenger m_messenger;
};
