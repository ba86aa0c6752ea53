// zelmora-tool read-aloud: reads a text file aloud as the reader does, with the host's synthesiser in this
// process: one segment per non-empty line, clips played on the default output. Prints every phase change, the
// offered voices with their labels and each chunk as it starts.
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/platform/players/silent_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/services/read_aloud/zelmora_tts_archive_model_access.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_speaker_names.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/storage/memory_store.h"
#include "engine/private_temp_dir.h"
#include "host/zelmora_tts_bridge.h"
#include "tool_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <iostream>

namespace {

// Numbers only the lines that have text, so the positions have no gaps: "# A", an empty line and
// "B" give the heading "A" at position 0 and the paragraph "B" at position 1.
QList<ZelmoraTtsBookSegment> segmentsOf(const QString &text)
{
    QList<ZelmoraTtsBookSegment> segments;
    int position = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const bool isHeading = trimmed.startsWith(QLatin1Char('#'));
        segments.append(ZelmoraTtsBookSegment {.position = position,
            .highlightIndex = position,
            .text = isHeading ? trimmed.mid(1).trimmed() : trimmed,
            .isHeading = isHeading,
            .isParagraph = !isHeading});
        ++position;
    }
    return segments;
}

// Prints what differs between the new state and `last`, then stores the new state there, so a
// signal that changes none of the printed parts gives no output.
void printState(const ZelmoraTtsReaderState &state, ZelmoraTtsReaderState &last)
{
    if (state.phase != last.phase || state.statusMessage != last.statusMessage)
        std::cout << zelmoraTtsPlaybackPhaseText(state.phase).toStdString() << ' '
                  << state.statusMessage.value_or(state.errorMessage.value_or(QString())).toStdString() << '\n';
    // A change of the selected voice prints the whole list again, with the star at its new place.
    if (state.speakers != last.speakers || state.selectedVoiceIndex != last.selectedVoiceIndex) {
        for (qsizetype i = 0; i < state.speakers.size(); ++i)
            std::cout << (i == state.selectedVoiceIndex ? "  * " : "    ") << state.speakers[i].toStdString() << " ("
                      << ZelmoraTtsSpeakerNames::speakerDisplayName(state.speakers[i]).toStdString() << ")\n";
    }
    // The chunk is printed when it changes and also when playback comes back to the playing phase,
    // so a chunk that resumes after another phase appears a second time.
    if (state.activeChunkText && state.phase == ZelmoraTtsPlaybackPhase::playing
        && (state.activeChunkText != last.activeChunkText || last.phase != state.phase))
        std::cout << "  > " << state.activeChunkText->toStdString() << '\n';
    // Without the flush, lines sent to a pipe or file would stay in the buffer instead of
    // appearing as the reading goes on.
    std::cout.flush();
    last = state;
}

int runReadAloud(const std::vector<std::string> &args)
{
    QString archive;
    QString file;
    bool silent = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--silent")
            silent = true;
        else if (args[i] == "--archive" && i + 1 < args.size())
            archive = QString::fromStdString(args[++i]);
        else if (file.isEmpty() && !args[i].starts_with("--"))
            file = QString::fromStdString(args[i]);
        else {
            std::cerr << "usage: zelmora-tool read-aloud [--archive PATH] [--silent] FILE\n";
            return 2;
        }
    }
    if (archive.isEmpty()) // the build's realistic test archive, beside bin/
        archive = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-models/tts_bench.vspl");
    QFile input(file);
    // A missing file name and an unreadable file share this message and exit code 1.
    if (file.isEmpty() || !input.open(QIODevice::ReadOnly)) {
        std::cerr << "read-aloud: cannot read " << file.toStdString() << '\n';
        return 1;
    }
    const QList<ZelmoraTtsBookSegment> segments = segmentsOf(QString::fromUtf8(input.readAll()));

    // The objects below refer to one another, so their order matters: locals are destroyed in
    // reverse, and the reader, declared last of them, goes before the model, runtime, voices and
    // clock it was given.
    SystemClock clock;
    BinaryMessenger hostEnd;
    // The bridge sits on one end of the messenger and the runtime on its peer, which joins the two
    // within this process.
    ZelmoraTtsBridge bridge(hostEnd);
    ZelmoraTtsRuntime runtime(hostEnd.peer(), clock);
    ZelmoraTtsArchiveModelAccess model(archive);
    // Voice preferences live in memory for this run only: they start empty, and a choice made here
    // is not kept.
    auto store = std::make_shared<MemoryStore>();
    QtHttpClient http;
    ZelmoraTtsVoicePreferences voices(
        {.openStore = [store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; },
            .http = http,
            .popularUrl = QUrl(),
            .clock = clock,
            .sendChoice = [](QString) -> QCoro::Task<bool> { co_return false; }});
    // An empty wanted name selects the engine's default voice without asking the back end.
    ZelmoraTtsBookReader reader({.initialVoiceName = QString()},
        {.models = model,
            .runtime = runtime,
            .voices = voices,
            .clock = clock,
            .makePlayer = silent ? SilentAudioPlayer::factory(clock) : QtAudioPlayer::factory(clock),
            .tempRoot = [] { return privateTempDir(); },
            .loadEnglishLexicon = [] { return ZelmoraTtsLexiconLookup::ensureLoaded(); },
            .processorCount = std::max(1, QThread::idealThreadCount())});
    ZelmoraTtsReaderState last;
    last.phase = ZelmoraTtsPlaybackPhase::error; // the first state always prints
    int exitCode = 0;
    // Connected before startReading, so that states reported during the start itself are printed
    // too.
    QObject::connect(&reader, &ZelmoraTtsBookReader::stateChanged, [&] {
        printState(reader.state(), last);
        // Any state that is no longer active ends the program, and only the error phase gives exit
        // code 1.
        if (!reader.state().isActive()) {
            exitCode = reader.state().phase == ZelmoraTtsPlaybackPhase::error ? 1 : 0;
            QCoreApplication::exit(exitCode);
        }
    });
    QCoro::Task<> starting = reader.startReading(segments, 0);
    // exit() has no effect before exec() is running. A start that has already ended must therefore
    // skip exec(), or the program would wait for an end that has gone by.
    if (reader.state().isActive()) // a start refused at once has printed its error already
        QCoreApplication::exec();
    else
        exitCode = 1;
    reader.dispose();
    QCoro::Task<> disposing = reader.disposed();
    // Cleaning up may need the event loop, which has stopped by now, so events are handled by hand
    // until the reader reports that it is disposed. Returning earlier would destroy the objects it
    // still uses.
    while (!disposing.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return exitCode;
}

const ToolCommand command("read-aloud", "read-aloud [--archive PATH] [--silent] FILE",
    "reads a text file aloud with the on-device synthesiser, printing phases, voices and chunks",
    {{"--archive PATH", "the synthesis model archive (default: the realistic test archive of the build)"},
        {"--silent", "time the clips without a sound device instead of playing them"}},
    runReadAloud);

} // namespace
