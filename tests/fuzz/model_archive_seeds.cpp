// Writes small archives of both kinds (with the entries the engines ask for, small stand-ins for the graphs), a
// synthesis configuration alone, and the edge cases the readers must tell apart, as the archive fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/vspl_archive_writer.h"

namespace {

using Json = nlohmann::ordered_json;

// Two values here reach checks in the archive fuzz target: "MIDPOINT" tests that the solver name
// is compared without regard to case, and residualFlow with mobileNfe 16 tests the limit of 10
// effective steps. Voice index 1 counts from zero, so it names the second speaker.
const Json kConfig {{"schemaVersion", 1}, {"runtimeId", "zelmora-tts-v1"}, {"version", "2.1.0"}, {"sampleRate", 24000},
    {"hopLength", 256}, {"vocosMels", 100}, {"vocosMelMean", -5.5}, {"vocosMelStd", 2.25}, {"channels", 1},
    {"vocabSize", 180}, {"maxTokens", 400}, {"maxFrames", 2000}, {"speakers", {"Айгүл", "Ерлан"}},
    {"defaultVoiceIndex", 1}, {"defaultVoiceName", "Ерлан"}, {"defaultNfe", 32}, {"mobileNfe", 16}, {"defaultCfg", 2.0},
    {"mobileCfg", 1.5}, {"defaultSolver", "MIDPOINT"}, {"swayCoef", -1.0}, {"residualFlow", true},
    {"punctuationProsody", true}};

QByteArray bytes(const std::vector<std::uint8_t> &built)
{
    // The explicit size keeps zero bytes inside the archive, and QByteArray copies the data, so
    // the result outlives the temporary vector.
    return QByteArray(reinterpret_cast<const char *>(built.data()), qsizetype(built.size()));
}

} // namespace

int main(int argc, char **argv)
{
    // The "empty" entry covers the zero-length case, which the target exempts from its file bounds
    // check.
    VsplArchiveWriter recognition("vospel-asr-v1");
    recognition.addEntry("vocab_pel.json", R"(["<unk>","▁сә","лем"])")
        .addEntry("vocab_vos.json", R"(["_","с","ә"])")
        .addEntry("knowledge_pack.json", R"({"version":1,"lexicon":[]})")
        .addEntry("pel_encoder.onnx", std::vector<std::uint8_t> {8, 7, 18, 0})
        .addEntry("empty", std::vector<std::uint8_t> {});
    // The target decodes an entry as a configuration only under the name tts_config.json.
    VsplArchiveWriter synthesis("zelmora-tts-v1");
    synthesis.addEntry("tts_config.json", kConfig.dump()).addEntry("tts_flow.onnx", std::vector<std::uint8_t> {1, 2});
    VsplArchiveWriter noEntries("zelmora-tts-v1");
    VsplArchiveWriter pastEnd("vospel-asr-v1");
    // The header claims 1000 bytes for an entry whose content is the two bytes "[]".
    pastEnd.addEntry("vocab_pel.json", "[]").editHeader([](Json &header) {
        header["entries"][0]["plainLength"] = 1000;
        header.erase("tdtDurations");
    });
    VsplArchiveWriter padded("zelmora-tts-v1");
    padded.addEntry("tts_config.json", kConfig.dump()).padHeaderTo(600);
    // The bare JSON lacks the VSPLENC1 prefix, so the target decodes it directly as a
    // configuration.
    return fuzz::seedMain(argc, argv, "model_archive_seeds DIR",
        {bytes(recognition.build()), bytes(synthesis.build()), bytes(noEntries.build()), bytes(pastEnd.build()),
            bytes(padded.build()), QByteArray::fromStdString(kConfig.dump())});
}
