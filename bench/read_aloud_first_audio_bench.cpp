// Time from the play button (startOrToggle) to the player reporting the first clip playing, with the read-aloud
// engine over the host's synthesis bridge in this process: cold (the first press: the English lexicon and the
// model load) and warm (a press after stop: the host keeps the model). Each is printed as a ratio to the
// synthesiser's own synthesizeWav time for that same first chunk, measured in the same run; the model load is
// shown apart. Goal: warm at most 1.3 times the synthesis alone.
//
// Usage: read_aloud_first_audio_bench [--archive=PATH] [benchmark flags]. The default archive is the build's
// realistic test archive (tools/make_tts_test_archive.py --realistic); a real voice archive may be given instead.
#include "app/platform/http/qt_http_client.h"
#include "app/platform/players/silent_audio_player.h"
#include "app/platform/system/system_clock.h"
#include "app/services/read_aloud/zelmora_tts_archive_model_access.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/services/read_aloud/zelmora_tts_lexicon_lookup.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/storage/memory_store.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/zelmora_tts_engine.h"
#include "host/zelmora_tts_bridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// A paragraph of ordinary length: its first chunk is what the reader waits for.
const QString kText = QStringLiteral(
    "Қазақ халқының ауыз әдебиетінде ертегілер, аңыздар мен жыр-дастандар ерекше орын алады. Олар ұрпақтан "
    "ұрпаққа ауызша жеткен. Әр ертегінің өз тәрбиелік мәні бар.");

QString &archivePath()
{
    static QString path = QStringLiteral(ZELMORA_BUILD_DIR "/test-models/tts_bench.vspl");
    return path;
}

struct Figures {
    double coldSeconds = 0;
    double modelLoadSeconds = 0;
    double warmSeconds = 0;
    double synthesisSeconds = 0;
};

Figures &figures()
{
    static Figures values;
    return values;
}

// A silent player that notes when the first clip starts playing.
class WatchedPlayer : public SilentAudioPlayer {
public:
    WatchedPlayer(::Clock &clock, std::function<void()> onPlay)
        : SilentAudioPlayer(clock)
        , m_onPlay(std::move(onPlay))
    {
    }
    QCoro::Task<> play() override
    {
        m_onPlay();
        return SilentAudioPlayer::play();
    }

private:
    std::function<void()> m_onPlay;
};

void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// One engine over one bridge, as the reader has them; presses are timed to the first play.
class Session {
public:
    Session()
        : m_bridge(m_hostEnd)
        , m_runtime(m_hostEnd.peer(), m_clock)
        , m_model(archivePath())
        , m_voices({.openStore = [store = m_store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; },
              .http = m_http,
              .popularUrl = QUrl(),
              .clock = m_clock,
              .sendChoice = [](QString) -> QCoro::Task<bool> { co_return false; }})
        , m_reader({.initialVoiceName = QString()},
              {.models = m_model,
                  .runtime = m_runtime,
                  .voices = m_voices,
                  .clock = m_clock,
                  .makePlayer
                  = [this] { return std::make_unique<WatchedPlayer>(m_clock, [this] { m_played = true; }); },
                  .tempRoot = [path = m_temp.path()] { return path; },
                  .loadEnglishLexicon = [] { return ZelmoraTtsLexiconLookup::ensureLoaded(); },
                  .processorCount = 8})
    {
        QObject::connect(&m_reader, &ZelmoraTtsBookReader::stateChanged, [this] {
            const auto phase = m_reader.state().phase;
            if (phase == ZelmoraTtsPlaybackPhase::preparingEngine)
                m_preparingAt = Clock::now();
            else if (phase == ZelmoraTtsPlaybackPhase::synthesizing && m_preparingAt && !m_preparedAt)
                m_preparedAt = Clock::now();
        });
    }
    ~Session()
    {
        m_reader.dispose();
        QCoro::Task<> disposing = m_reader.disposed();
        runUntil([&] { return disposing.isReady(); });
    }

    // Seconds from the press to the first clip playing.
    double press()
    {
        m_played = false;
        m_preparingAt.reset();
        m_preparedAt.reset();
        const auto start = Clock::now();
        QCoro::Task<> pressing
            = m_reader.startOrToggle({ZelmoraTtsBookSegment {.text = kText, .isParagraph = true}}, 0);
        runUntil([&] { return m_played || m_reader.state().phase == ZelmoraTtsPlaybackPhase::error; });
        if (!m_played)
            throw std::runtime_error(m_reader.state().errorMessage.value_or(QString()).toStdString());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        QCoro::Task<> stopping = m_reader.stop();
        runUntil([&] { return stopping.isReady(); });
        return seconds;
    }

    double preparationSeconds() const
    {
        return m_preparingAt && m_preparedAt ? std::chrono::duration<double>(*m_preparedAt - *m_preparingAt).count()
                                             : 0.0;
    }

private:
    SystemClock m_clock;
    BinaryMessenger m_hostEnd;
    ZelmoraTtsBridge m_bridge;
    ZelmoraTtsRuntime m_runtime;
    ZelmoraTtsArchiveModelAccess m_model;
    std::shared_ptr<MemoryStore> m_store = std::make_shared<MemoryStore>();
    QtHttpClient m_http;
    ZelmoraTtsVoicePreferences m_voices;
    QTemporaryDir m_temp;
    ZelmoraTtsBookReader m_reader;
    bool m_played = false;
    std::optional<Clock::time_point> m_preparingAt;
    std::optional<Clock::time_point> m_preparedAt;
};

Session &session()
{
    static Session *shared = new Session; // kept until the end of the run: the host keeps its model loaded
    return *shared;
}

void BM_ColdFirstAudio(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds = session().press();
        state.SetIterationTime(seconds);
        figures().coldSeconds = seconds;
        figures().modelLoadSeconds = session().preparationSeconds();
    }
}
BENCHMARK(BM_ColdFirstAudio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WarmFirstAudio(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const double seconds = session().press();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    figures().warmSeconds = total / double(state.iterations());
}
BENCHMARK(BM_WarmFirstAudio)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The synthesiser alone on the same first chunk: the same tokens, the engine's default voice and NFE, seed 42.
void BM_FirstChunkSynthesisAlone(benchmark::State &state)
{
    const ZelmoraTtsEngine engine(archivePath().toStdString(), std::nullopt);
    const bool prosody = engine.config().punctuationProsody.value_or(false);
    const QString chunk = ZelmoraTtsChunkSplitter::splitIntoChunks(kText, prosody).value(0);
    const ZelmoraTtsPhonemized phonemized = ZelmoraTtsG2p::phonemize(chunk, {.punctuationProsody = prosody});
    const std::vector<std::int64_t> tokens(phonemized.tokenIds().begin(), phonemized.tokenIds().end());
    const std::vector<std::int64_t> stress(phonemized.stress().begin(), phonemized.stress().end());
    ZelmoraORTRunControl control;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ZelmoraTtsEngine::Synthesis result
            = engine.synthesizeWav(tokens, stress, engine.config().defaultVoiceIndex, 1.0f, std::nullopt, 42, control);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(result.wav.data());
        state.SetIterationTime(seconds);
        total += seconds;
    }
    figures().synthesisSeconds = total / double(state.iterations());
}
BENCHMARK(BM_FirstChunkSynthesisAlone)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> kept;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--archive="))
            archivePath() = QString::fromStdString(arg.substr(10));
        else
            kept.push_back(argv[i]);
    }
    int keptCount = int(kept.size());
    QCoreApplication app(keptCount, kept.data());
    benchmark::Initialize(&keptCount, kept.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    if (f.synthesisSeconds > 0 && f.coldSeconds > 0) {
        std::printf("archive %s\n", archivePath().toUtf8().constData());
        std::printf("first chunk synthesised alone: %.1f ms\n", f.synthesisSeconds * 1e3);
        std::printf("press to first audio, cold: %.1f ms = %.2f times (of which lexicon and model load %.1f ms)\n",
            f.coldSeconds * 1e3, f.coldSeconds / f.synthesisSeconds, f.modelLoadSeconds * 1e3);
        std::printf("press to first audio, warm: %.1f ms = %.2f times (goal: at most 1.3)\n", f.warmSeconds * 1e3,
            f.warmSeconds / f.synthesisSeconds);
    }
    return 0;
}
