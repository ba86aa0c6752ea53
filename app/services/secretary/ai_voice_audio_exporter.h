#pragma once

#include "app/models/secretary/ai_voice_note.h"

#include <QList>
#include <QRect>
#include <QString>
#include <qcoro/qcorotask.h>

// A file ready to share: where it is, the name it is offered under, and its type.
struct AiVoiceExportFile {
    QString path;
    QString name;
    QString mimeType;
    friend bool operator==(const AiVoiceExportFile &, const AiVoiceExportFile &) = default;
};

// Turns voice notes into one file to share: a single audio note as it is, anything else merged into one WAV.
class AiVoiceAudioExporter {
public:
    virtual ~AiVoiceAudioExporter() = default;

    // Fails with the Kazakh text of what went wrong, or the native merge's own channel error.
    virtual QCoro::Task<AiVoiceExportFile> prepare(QList<AiVoiceNote> notes) = 0;
    // anchor: where the share was asked for, in global screen coordinates.
    virtual QCoro::Task<> share(AiVoiceExportFile file, QRect anchor) = 0;
    // Ends a merge under way: it fails once the native side has answered.
    virtual QCoro::Task<> cancel() = 0;
};
