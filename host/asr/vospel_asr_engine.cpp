/*
 * Turns an audio file into text with sessions that the constructor loads from one archive.
 * transcribe decodes the file, walks through the samples window by window and joins the windows'
 * texts. For each window loud and long enough, transcribeWindow runs the encoder, decodes its
 * output in two ways, feeds the same output to the bridge reader for a third reading, then fuses
 * and polishes the words. The run control given at construction is shared by loading, the windows
 * and the model runs, so a cancellation there ends any of them with an exception.
 */
#include "host/asr/vospel_asr_engine.h"

#include "host/archive/vospel_error.h"
#include "host/archive/vspl_archive_reader.h"
#include "host/asr/audio_file_decoder.h"
#include "host/asr/unicode_text.h"
#include "host/asr/vospel_asr_texts.h"
#include "host/asr/vospel_ort_tdt_networks.h"
#include "host/inference/zelmora_memory.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/inference/zelmora_wipe_on_exit.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {
using Tensors = ZelmoraORTInMemorySession::Tensors;

// The pointer leads into the map, so it is valid only while outputs lives; a missing name gives
// null.
const ZelmoraORTTensor *findOutput(const Tensors &outputs, const char *name)
{
    const auto found = outputs.find(name);
    return found == outputs.end() ? nullptr : &found->second;
}

// One little-endian 64-bit integer from the first bytes; 0 when there are fewer than eight.
std::int64_t firstInt64(const ZelmoraORTTensor &tensor)
{
    std::int64_t value = 0;
    if (tensor.data().size() >= sizeof value)
        std::memcpy(&value, tensor.data().data(), sizeof value);
    return value;
}

// The second dimension is taken as the frame count. A tensor with fewer dimensions gives 0, and
// the callers' std::min then leaves no frames to decode.
std::int64_t frameDimension(const ZelmoraORTTensor &tensor)
{
    return tensor.shape().size() > 1 ? tensor.shape()[1] : 0;
}

std::string joined(const std::vector<std::string> &texts)
{
    std::string out;
    for (const std::string &text : texts) {
        if (!out.empty())
            out += ' ';
        out += text;
    }
    return out;
}

// The last characters of the texts joined with spaces, built from as few of the last texts as that needs.
std::string partialText(const std::vector<std::string> &texts, std::size_t limit)
{
    std::string tail;
    // Walking backwards keeps the cost of a progress report from growing with the recording. With
    // a limit of 180 and texts of 100 characters, the second step reaches 201 and stops, so older
    // texts are not touched.
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        tail = tail.empty() ? *text : *text + " " + tail;
        if (unicodeText::characterCount(tail) > limit)
            break;
    }
    const std::vector<std::string> characters = unicodeText::characters(tail);
    if (characters.size() <= limit)
        return tail;
    std::string out;
    // The early return above keeps this unsigned subtraction from wrapping: 201 characters with a
    // limit of 180 start at index 21.
    for (std::size_t i = characters.size() - limit; i < characters.size(); ++i)
        out += characters[i];
    return out;
}

// Squares are summed in double so that long windows of quiet samples keep their precision; no
// samples count as silence.
double rootMeanSquare(std::span<const float> samples)
{
    double sum = 0;
    for (const float sample : samples)
        sum += double(sample) * double(sample);
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}
} // namespace

// Cancellation and free memory are checked before the archive is opened, and the header's values
// before any graph is loaded, so an unusable start fails early. An exception at any step destroys
// the members built so far and leaves no engine.
VospelAsrEngine::VospelAsrEngine(std::filesystem::path modelPath, const std::optional<std::string> &expectedSha256,
    std::shared_ptr<ZelmoraORTRunControl> control)
    : m_modelPath(std::move(modelPath))
    , m_control(std::move(control))
{
    throwIfCancelled();
    if (ZelmoraAvailableProcessMemory() < kMinAvailableMemory)
        throw VospelError(VospelAsrTexts::lowMemory);

    const VsplArchiveReader reader(m_modelPath, expectedSha256);
    const VsplHeader &header = reader.header();
    m_modelName = header.modelName;
    m_version = header.version;
    m_windowSamples = header.windowSamples;
    m_setup.pelBlankId = header.pelBlankId;
    m_setup.vosBlankId = header.vosBlankId;
    m_setup.tdtDurations = header.tdtDurationsOrDefault();
    m_setup.vosFrameSec = header.vosFrameSeconds();
    // A full window must advance past its cut and its samples' byte count must not wrap; every decoding step needs a
    // duration.
    if (m_windowSamples <= kPauseFrameSamples / 2
        || std::uint64_t(m_windowSamples) > std::numeric_limits<std::size_t>::max() / sizeof(float))
        throw VospelError(VospelAsrTexts::badWindowSamples);
    if (m_setup.tdtDurations.empty())
        throw VospelError(VospelAsrTexts::badDurations);

    // sysconf returns -1 when it fails, which largeModelThreads turns into two threads.
    const std::int32_t largeThreads = largeModelThreads(sysconf(_SC_NPROCESSORS_ONLN));
    // The loading calls are not given the run control, so a cancellation during one takes effect
    // at the next of these checks.
    throwIfCancelled();
    // One graph at a time, each followed by handing freed memory back, keeps the peak near one model's bytes.
    m_pelEncoder = reader.loadInMemorySession("pel_encoder.onnx", largeThreads);
    ZelmoraReleaseMallocMemory();
    throwIfCancelled();
    m_pelTdtDecoder = reader.loadInMemorySession("pel_tdt_decoder.onnx", 1);
    ZelmoraReleaseMallocMemory();
    throwIfCancelled();
    m_pelTdtJoint = reader.loadInMemorySession("pel_tdt_joint.onnx", 1);
    ZelmoraReleaseMallocMemory();
    throwIfCancelled();
    m_vosBridgeReader = reader.loadInMemorySession("vos_bridge_reader.onnx", largeThreads);
    ZelmoraReleaseMallocMemory();

    std::vector<std::uint8_t> vocabPel = reader.readEntryData("vocab_pel.json");
    m_setup.vocabPel = decodeVocabulary(vocabPel);
    std::vector<std::uint8_t> vocabVos = reader.readEntryData("vocab_vos.json");
    m_setup.vocabVos = decodeVocabulary(vocabVos);
    std::vector<std::uint8_t> pack = reader.readEntryData("knowledge_pack.json");
    m_knowledgePack.emplace(decodeKnowledgePack(pack));
    // The decoder and the fusion are built last because m_setup must already hold both
    // vocabularies, the blank ids and the durations.
    m_decoder.emplace(m_setup);
    m_fusion.emplace(m_setup);
}

// The entry must be a JSON array of strings; another shape throws. The wipe runs when the function
// is left, after the returned vector has been built from the bytes.
std::vector<std::string> VospelAsrEngine::decodeVocabulary(std::vector<std::uint8_t> &bytes)
{
    const ZelmoraWipeOnExit wipe(bytes);
    return nlohmann::json::parse(bytes.begin(), bytes.end()).get<std::vector<std::string>>();
}

VospelKnowledgePack VospelAsrEngine::decodeKnowledgePack(std::vector<std::uint8_t> &bytes)
{
    const ZelmoraWipeOnExit wipe(bytes);
    return VospelKnowledgePack(bytes);
}

std::int32_t VospelAsrEngine::largeModelThreads(long processors)
{
    return processors >= 6 ? 4 : 2;
}

// Without a run control nothing is ever cancelled here.
void VospelAsrEngine::throwIfCancelled() const
{
    if (m_control && m_control->isCancelled())
        throw VospelError(VospelAsrTexts::cancelled);
}

std::vector<float> VospelAsrEngine::decodeAudioTo16kMono(const std::filesystem::path &url, const Cancelled &cancelled)
{
    return AudioFileDecoder::decodeTo16kMono(url, cancelled);
}

// start must lie within the samples. For a maxCount of 480000 the search covers offsets 448000 to
// 480000 in 40 frames of 800. If the frame at 456000 is the quietest, the cut is 456400; if all
// are equally loud, the first one wins and the cut is 448400.
std::int64_t VospelAsrEngine::findPauseBoundary(
    std::span<const float> samples, std::int64_t start, std::int64_t maxCount)
{
    const auto count = static_cast<std::int64_t>(samples.size());
    const std::int64_t available = std::min(start + maxCount, count) - start;
    // A rest shorter than maxCount is taken whole, with no search for a pause.
    if (available < maxCount)
        return available;
    // A window shorter than the search range is searched from its beginning.
    const std::int64_t first = std::max<std::int64_t>(0, available - kPauseSearchSamples);
    // This cut stands when no whole frame fits: a window of 500 samples is cut at 100. The
    // constructor's demand for more than 400 window samples keeps it above zero, without which
    // transcribe would not advance.
    std::int64_t cut = available - kPauseFrameSamples / 2;
    double best = std::numeric_limits<double>::infinity();
    for (std::int64_t f = first; f + kPauseFrameSamples <= available; f += kPauseFrameSamples) {
        double energy = 0;
        for (const float sample : samples.subspan(static_cast<std::size_t>(start + f), kPauseFrameSamples))
            energy += double(sample) * double(sample);
        // The strict comparison keeps the earliest of equally quiet frames.
        if (energy < best) {
            best = energy;
            cut = f + kPauseFrameSamples / 2;
        }
    }
    return cut;
}

// Copying avoids any demand on the alignment of the bytes. An incomplete float at the end is
// dropped.
std::vector<float> VospelAsrEngine::toFloatArray(std::span<const std::uint8_t> data)
{
    std::vector<float> values(data.size() / sizeof(float));
    if (!values.empty()) // memcpy must not be given the null pointers of empty buffers, not even for no bytes
        std::memcpy(values.data(), data.data(), values.size() * sizeof(float));
    return values;
}

// The caller's cancelled function is asked during decoding and before each window, but not inside
// a window; there the run control is what can stop the model runs. Progress is reported after
// skipped windows too.
EncodableMap VospelAsrEngine::transcribe(const std::filesystem::path &url, const Cancelled &cancelled,
    const VospelSpeechContext &context, const Progress &progress)
{
    const std::vector<float> samples = decodeAudioTo16kMono(url, cancelled);
    if (samples.empty()) {
        return {{"text", ""}, {"rawText", ""}, {"duration", 0.0}, {"segments", 0}, {"model", m_modelName}};
    }
    const auto count = static_cast<std::int64_t>(samples.size());
    const double total = double(count) / kSampleRate;
    std::vector<std::string> texts;
    std::vector<std::string> rawTexts;
    std::int64_t segments = 0;
    std::int64_t p = 0;
    for (;;) {
        if ((cancelled && cancelled()) || (m_control && m_control->isCancelled()))
            throw VospelError(VospelAsrTexts::cancelledBetweenWindows);
        const std::int64_t remaining = count - p;
        // Just a rest longer than one window is cut at a pause. The last piece is taken as it is,
        // so no window exceeds m_windowSamples and each fits the encoder's input buffer.
        const std::int64_t length
            = m_windowSamples < remaining ? findPauseBoundary(samples, p, m_windowSamples) : remaining;
        const std::span<const float> window(samples.data() + p, static_cast<std::size_t>(length));
        // Short and silent windows cost no model run.
        if (length >= kMinWindowSamples && rootMeanSquare(window) >= kSilenceRms) {
            WindowText result = transcribeWindow(window, context.hotwords);
            // A window without text adds nothing to either list and is not counted, so "segments"
            // can be smaller than the number of windows.
            if (!result.text.empty()) {
                texts.push_back(std::move(result.text));
                rawTexts.push_back(std::move(result.rawText));
                ++segments;
            }
        }
        // The next window begins exactly at the cut, with no overlap or gap. Skipped windows
        // advance as well, otherwise the loop would not end.
        p += length;
        const std::string partial = partialText(texts, kPartialCharacters);
        if (progress)
            progress(double(p) / kSampleRate, total, partial);
        if (p >= count) {
            if (progress)
                progress(total, total, partial);
            return {{"text", joined(texts)}, {"rawText", joined(rawTexts)}, {"duration", total}, {"segments", segments},
                {"model", m_modelName}, {"version", m_version}};
        }
    }
}

// An empty result means that the encoder reported no valid frames or that polishing left no text.
// Missing outputs and failed runs throw, which ends the whole transcription.
VospelAsrEngine::WindowText VospelAsrEngine::transcribeWindow(
    std::span<const float> samples, const std::vector<std::string> &hotwords)
{
    const auto n = static_cast<std::int64_t>(samples.size());
    // The encoder is given a full window whatever the length of the piece. The buffer starts as
    // zeros, so a cut of 448400 in a window of 480000 leaves 31600 samples of silence at the end,
    // and "length" carries the real count.
    auto audio
        = std::make_shared<ZelmoraORTTensor::Bytes>(static_cast<std::size_t>(m_windowSamples) * sizeof(float), 0);
    std::memcpy(audio->data(), samples.data(), std::min<std::size_t>(samples.size(), m_windowSamples) * sizeof(float));
    const std::int64_t length[] = {n};

    ZelmoraORTError error;
    const std::optional<Tensors> encoded
        = m_pelEncoder.runWithInputs({{"audio", ZelmoraORTTensor::floatTensorWithData(audio, {1, m_windowSamples})},
                                         {"length", ZelmoraORTTensor::fromInt64s(length, {1})}},
            {"pel_ctc_log_probs", "encoded_length", "vec_pel", "h_mid"}, m_control.get(), &error);
    // A failed run returns no value and describes itself in error, which is thrown from here.
    if (!encoded)
        throw error;
    const ZelmoraORTTensor *ctcLogProbs = findOutput(*encoded, "pel_ctc_log_probs");
    const ZelmoraORTTensor *encodedLength = findOutput(*encoded, "encoded_length");
    const ZelmoraORTTensor *vecPel = findOutput(*encoded, "vec_pel");
    const ZelmoraORTTensor *hMid = findOutput(*encoded, "h_mid");
    if (!ctcLogProbs || !encodedLength || !vecPel || !hMid)
        throw VospelError(VospelAsrTexts::encoderWithoutOutput);
    // An output too short to hold the integer reads as 0 and ends the window here in the same way
    // as a reported length of zero.
    const std::int64_t validFrames = firstInt64(*encodedLength);
    if (validFrames < 1)
        return {};

    VospelOrtTdtNetworks networks(m_pelTdtDecoder, m_pelTdtJoint, m_control.get());
    const std::vector<float> vec = toFloatArray(vecPel->data());
    // The smaller of the tensor's frames and the valid ones is decoded: with 375 frames of which
    // 350 are valid, the last 25 are left out. This also keeps a reported length from reaching
    // beyond the tensor's frame dimension.
    const std::vector<TimedWord> tdtWords
        = m_decoder->decodePelTDT(vec, std::min(frameDimension(*vecPel), validFrames), networks, m_control.get());
    const std::vector<TimedWord> ctcWords = m_decoder->decodePelCTC(
        toFloatArray(ctcLogProbs->data()), std::min(frameDimension(*ctcLogProbs), validFrames));

    // The encoder's tensors are passed on directly, vec_pel under the name "h_top", so the audio
    // is encoded once for both models. The pointers lead into encoded, which must outlive this
    // run.
    const std::optional<Tensors> read
        = m_vosBridgeReader.runWithInputs({{"h_mid", *hMid}, {"h_top", *vecPel}, {"pel_lengths", *encodedLength}},
            {"vos_log_probs", "vos_lengths"}, m_control.get(), &error);
    if (!read)
        throw error;
    const ZelmoraORTTensor *vosLogProbs = findOutput(*read, "vos_log_probs");
    const ZelmoraORTTensor *vosLengths = findOutput(*read, "vos_lengths");
    if (!vosLogProbs || !vosLengths)
        throw VospelError(VospelAsrTexts::bridgeReaderWithoutOutput);
    // Zero frames do not end the window here: the words already decoded from the encoder's output
    // still go to the fusion.
    const std::int64_t vosFrames = std::min(frameDimension(*vosLogProbs), firstInt64(*vosLengths));
    const std::vector<float> vosValues = toFloatArray(vosLogProbs->data());
    const std::vector<TimedWord> vosWords = m_decoder->decodeVosChars(vosValues, vosFrames);

    // Besides the three word lists the fusion receives the bridge reader's log probabilities, with
    // the same frame limit that was used to decode its words.
    const std::string fused = m_fusion->fusePelAndVos(tdtWords, ctcWords, vosWords, vosValues, vosFrames);
    WindowText result {m_knowledgePack->polish(fused, hotwords), {}};
    // The raw text is the transducer's words alone, before fusion and polishing, so it can differ
    // from text in its words as well as in its form.
    for (const TimedWord &word : tdtWords) {
        if (!result.rawText.empty())
            result.rawText += ' ';
        result.rawText += word.word;
    }
    return result;
}
