// zelmora-tool voice-notes [--add FILE] [--transcribe]: the voice notes session through the voice input
// controller, with the recognition bridge in this process.
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/services/secretary/ai_voice_capture.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "host/ai_secretary_r4_bridge.h"
#include "host/secretary/media_duration.h"
#include "tool_command.h"

#include <QEventLoop>
#include <QFileInfo>
#include <iostream>

namespace {

struct VoiceNotesRun {
    std::optional<std::string> add;
    bool transcribe = false;
};

void printSession(const AiVoiceInputController &controller)
{
    for (const AiVoiceNote &note : controller.notes()) {
        std::cout << "note " << note.id.toStdString() << " \"" << note.name.toStdString() << "\" " << note.seconds
                  << " s" << (note.fromVideo ? " video" : "") << (note.transcribed ? " transcribed" : " pending")
                  << "\n";
    }
    for (const AiVoiceBatchText &batch : controller.batches())
        std::cout << "batch " << batch.id.toStdString() << " [" << batch.notes.join(u',').toStdString()
                  << "]: " << batch.text.toStdString() << "\n";
}

// Runs the session's steps in order and reports through status, which ends as 0 or 1. The
// controller, status and loop are references into runVoiceNotes's frame, which has to outlive this
// coroutine; run is taken by value, so the coroutine holds its own copy across suspensions.
QCoro::Task<> drive(AiVoiceInputController &controller, VoiceNotesRun run, int &status, QEventLoop &loop)
{
    try {
        co_await controller.initializeNotes();
        if (run.add) {
            const QString path = QString::fromStdString(*run.add);
            const QFileInfo file(path);
            // The suffix alone decides, in lower case, so "CLIP.MP4" counts as video and a name
            // with any other suffix is queued as not video.
            const bool video = QStringList {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                QStringLiteral("webm")}
                                   .contains(file.suffix().toLower());
            co_await controller.enqueueFile(file.absoluteFilePath(), video, file.fileName(),
                mediaDurationSeconds(file.absoluteFilePath().toStdString()));
        }
        if (run.transcribe)
            co_await controller.transcribeQueued();
        // The session is printed before the error is looked at, so notes and batches still reach
        // standard output when the exit status is 1.
        printSession(controller);
        if (const std::optional<QString> error = controller.errorMessage()) {
            std::cerr << "zelmora-tool voice-notes: " << error->toStdString() << "\n";
            status = 1;
        } else {
            status = 0;
        }
    } catch (const std::exception &error) {
        std::cerr << "zelmora-tool voice-notes: " << error.what() << "\n";
        status = 1;
    }
    // Reached after success and after a caught exception alike; without it loop.exec() in
    // runVoiceNotes would not return.
    loop.quit();
}

int runVoiceNotes(const std::vector<std::string> &args)
{
    VoiceNotesRun run;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // FILE is taken as it stands, so "--add --transcribe" names a file called "--transcribe".
        // A final "--add" with nothing after it falls through to the usage message, and a repeated
        // one keeps the last file.
        if (args[i] == "--add" && i + 1 < args.size())
            run.add = args[++i];
        else if (args[i] == "--transcribe")
            run.transcribe = true;
        else {
            std::cerr << "usage: zelmora-tool voice-notes [--add FILE] [--transcribe]\n";
            return 2;
        }
    }
    // The clock, bus and bridge are declared before the controller because its parts refer to
    // them; the two factory lambdas hold the clock by reference.
    SystemClock clock;
    BinaryMessenger bus;
    AiSecretaryR4Bridge bridge(bus);
    AiSecretaryModelService &models = AiSecretaryModelService::instance();
    AiVoiceInputController::Parts parts;
    parts.clock = &clock;
    parts.models = AiVoiceModels::over(models);
    parts.recogniser = AiVoiceRecogniser::overChannel(bus.peer(), models);
    parts.makeStore = [&clock] { return createVoiceNoteStore(clock); };
    parts.makeCapture
        = [&clock]() -> std::unique_ptr<AiVoiceCapture> { return DeviceAiVoiceCapture::createDefault(clock); };
    // -1 means that drive has not finished yet.
    int status = -1;
    {
        // The inner scope destroys the controller, the loop and the task before the bus is shut
        // down.
        AiVoiceInputController controller(std::move(parts));
        QEventLoop loop;
        // A QCoro task starts running inside this call. If it finishes without suspending, status
        // is already 0 or 1 and its quit() came before the loop ran, so exec() would wait for
        // good; the test on status avoids that.
        QCoro::Task<> driving = drive(controller, run, status, loop);
        if (status < 0)
            loop.exec();
        controller.dispose();
    }
    bus.shutdown();
    return status;
}

const ToolCommand voiceNotesCommand("voice-notes", "voice-notes [--add FILE] [--transcribe]",
    "Loads the voice notes session through the voice input controller, keeps FILE as a new pending note, "
    "transcribes the pending notes into one batch with the installed recognition model (the recognition bridge "
    "runs in this process), and prints the notes and batches.",
    {{"--add FILE", "an audio or video file to keep as a note"},
        {"--transcribe", "transcribe every pending note into one batch"}},
    runVoiceNotes);

} // namespace
