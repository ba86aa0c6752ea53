#pragma once

#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"

// The plug-in first and ffmpeg where it fails: each operation runs on the native tools unless the video is WebM,
// Matroska or AVI (which go to ffmpeg straight away); a native failure falls back to ffmpeg, prepared on first
// need. A failed preparation is tried again at the next fallback.
class HybridMediaTools : public MediaTools {
public:
    HybridMediaTools(std::unique_ptr<MediaTools> native, std::unique_ptr<MediaTools> ffmpeg);

    // The extension of the file extractAudio is asked to write (the plug-in writes M4A).
    static QString audioExtension() { return QStringLiteral(".m4a"); }

    // Keeps the manifest for a later ffmpeg preparation and readies the native tools.
    QCoro::Task<> ensureReady(std::optional<VideoDubToolsManifest> manifest, ToolsProgressCallback onProgress) override;
    QCoro::Task<double> probeDurationSeconds(QString videoPath) override;
    // The ffmpeg fallback writes WAV next to outPath, under its name with ".wav" for its extension.
    QCoro::Task<QString> extractAudio(QString videoPath, QString outPath) override;
    QCoro::Task<QString> remux(
        QString videoPath, QString audioPath, QString outPath, QList<DubSegment> timeline) override;

    static bool shouldPreferFfmpeg(const QString &videoPath);
    // The path with its extension replaced by ".wav" (appended when it has none).
    static QString wavPathFor(const QString &path);

private:
    QCoro::Task<> ensureFfmpegReady();

    std::unique_ptr<MediaTools> m_native;
    std::unique_ptr<MediaTools> m_ffmpeg;
    bool m_ffmpegReady = false;
    std::optional<VideoDubToolsManifest> m_manifest;
};
