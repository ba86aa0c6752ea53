/*
 * Checks how a speech synthesis archive's JSON configuration is decoded and how a whole model is
 * loaded from such an archive. The decoding tests change one complete configuration and decode its
 * serialised bytes, so parsing and field checks run together. The loading tests write small
 * archives to a scratch directory and pass them to load, which has to decode the configuration
 * before it opens a session. Failures are told apart by type: nlohmann's exceptions for a bad
 * configuration, ZelmoraTtsError for its absence and ZelmoraORTError for an unusable model.
 */
#include "archive_test_support.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/archive/zelmora_tts_config.h"
#include "host/archive/zelmora_tts_error.h"
#include "host/archive/zelmora_tts_model.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

namespace {
using Json = nlohmann::ordered_json;

// Holds a valid value for each key the tests read or remove, plus futureKey, which shows that an
// unknown key doesn't stop the decoding. Nested braces whose items aren't key and value pairs
// become a JSON array, so speakers is a list of two strings.
Json fullConfig()
{
    return Json {{"schemaVersion", 1}, {"runtimeId", "zelmora-tts-v1"}, {"version", "2.1.0"}, {"sampleRate", 24000},
        {"hopLength", 256}, {"vocosMels", 100}, {"vocosMelMean", -5.5}, {"vocosMelStd", 2.25}, {"channels", 1},
        {"vocabSize", 180}, {"maxTokens", 400}, {"maxFrames", 2000}, {"speakers", {"Айгүл", "Ерлан"}},
        {"defaultVoiceIndex", 1}, {"defaultVoiceName", "Ерлан"}, {"defaultNfe", 32}, {"mobileNfe", 16},
        {"defaultCfg", 2.0}, {"mobileCfg", 1.5}, {"defaultSolver", "euler"}, {"swayCoef", -1.0},
        {"residualFlow", false}, {"punctuationProsody", true}, {"futureKey", "ignored"}};
}

ZelmoraTtsConfig decode(const Json &config)
{
    const std::string text = config.dump();
    return ZelmoraTtsConfig::decode(VsplArchiveWriter::bytesOf(text));
}
} // namespace

TEST(ZelmoraTtsConfig, DecodesEveryField)
{
    const ZelmoraTtsConfig config = decode(fullConfig());
    EXPECT_EQ(config.version, "2.1.0");
    EXPECT_EQ(config.sampleRate, 24000);
    EXPECT_FLOAT_EQ(config.vocosMelMean, -5.5f);
    EXPECT_EQ(config.speakers, (std::vector<std::string> {"Айгүл", "Ерлан"}));
    EXPECT_EQ(config.defaultVoiceName, "Ерлан");
    // An empty optional doesn't equal a number, so this proves presence as well as value; 1.5 is
    // exact in binary and needs no tolerance.
    EXPECT_EQ(config.mobileCfg, 1.5f);
    EXPECT_EQ(config.punctuationProsody, true);
    EXPECT_FALSE(config.isMidpointSolver());
    EXPECT_EQ(config.effectiveMobileNfe(), 16);
}

TEST(ZelmoraTtsConfig, OptionalKeysAndSolverSpelling)
{
    Json json = fullConfig();
    json.erase("mobileCfg");
    json.erase("punctuationProsody");
    json["defaultSolver"] = "MIDPOINT";
    json["residualFlow"] = true;
    const ZelmoraTtsConfig config = decode(json);
    EXPECT_FALSE(config.mobileCfg.has_value());
    EXPECT_FALSE(config.punctuationProsody.has_value());
    EXPECT_TRUE(config.isMidpointSolver());
    EXPECT_EQ(config.effectiveMobileNfe(), 10); // a residual flow takes at most 10 default steps
}

TEST(ZelmoraTtsConfig, RequiredKeysAndTypesFailTheDecoding)
{
    // Each row bends a fresh copy, so a failure can't come from an earlier row. A number given as
    // text, or in place of a boolean, is rejected rather than converted. 1e300 fits a double but
    // not a float, whose largest value is about 3.4e38, so it has to be refused.
    const struct {
        const char *name;
        std::function<void(Json &)> bend;
    } rows[] = {
        {"maxFramesMissing", [](Json &c) { c.erase("maxFrames"); }},
        {"speakersMissing", [](Json &c) { c.erase("speakers"); }},
        {"sampleRateAsText", [](Json &c) { c["sampleRate"] = "24000"; }},
        {"residualFlowAsNumber", [](Json &c) { c["residualFlow"] = 1; }},
        {"speakerNotText",
            [](Json &c) {
                c["speakers"] = {"a", 2};
            }},
        {"floatOutOfRange", [](Json &c) { c["swayCoef"] = 1e300; }},
        {"notAnObject", [](Json &c) { c = Json::array(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Json json = fullConfig();
        row.bend(json);
        EXPECT_THROW(decode(json), nlohmann::json::exception);
    }
    // A lone brace is cut-off JSON, which fails in the parser before a key is looked up.
    EXPECT_THROW(ZelmoraTtsConfig::decode(VsplArchiveWriter::bytesOf("{")), nlohmann::json::parse_error);
}

TEST(ZelmoraTtsModel, LoadsTheConfigurationAndThreeSessions)
{
    ScratchDir scratch;
    const auto file = VsplArchiveWriter("zelmora-tts-v1")
                          .addEntry("tts_config.json", fullConfig().dump())
                          .addEntry("tts_frontend.onnx", readTestModel("identity_dynamic.onnx"))
                          .addEntry("tts_flow.onnx", readTestModel("add_float.onnx"))
                          .addEntry("tts_vocoder.onnx", readTestModel("identity_dynamic.onnx"))
                          .writeTo(scratch.file("model.vspl"));
    const ZelmoraTtsModel model = ZelmoraTtsModel::load(file, ZelmoraTtsArchiveReader::sha256File(file), 1);
    EXPECT_EQ(model.config.sampleRate, 24000);
    EXPECT_TRUE(model.frontendSession.hasSession());
    EXPECT_TRUE(model.flowSession.hasSession());
    EXPECT_TRUE(model.vocoderSession.hasSession());
    // The vocoder entry is an identity graph, so a tensor of shape 1 by 2 must come back with the
    // same two floats; this shows that the session runs and isn't merely present.
    const std::vector<float> x {4, 5};
    const auto outputs
        = model.vocoderSession.runWithInputs({{"x", ZelmoraORTTensor::fromFloats(x, {1, 2})}}, {"y"}, nullptr, nullptr);
    ASSERT_TRUE(outputs);
    EXPECT_EQ(outputs->at("y").floatValues(), x);
    // The default may differ between machines, so only its bounds are checked.
    EXPECT_GE(ZelmoraTtsModel::defaultIntraOpThreads(), 2);
    EXPECT_LE(ZelmoraTtsModel::defaultIntraOpThreads(), 6);
}

// The configuration is read before any model: garbage models show whether a session was attempted first.
TEST(ZelmoraTtsModel, ConfigurationFailuresComeBeforeAnySession)
{
    ScratchDir scratch;
    const std::vector<std::uint8_t> garbage = readTestModel("garbage.onnx");
    VsplArchiveWriter withoutConfig("zelmora-tts-v1");
    withoutConfig.addEntry("tts_frontend.onnx", garbage).addEntry("tts_flow.onnx", garbage);
    try {
        // If a session were opened first, the garbage frontend would fail with a different error
        // from the one naming tts_config.json.
        ZelmoraTtsModel::load(withoutConfig.writeTo(scratch.file("a.vspl")), std::nullopt, 1);
        ADD_FAILURE() << "loaded without a configuration";
    } catch (const ZelmoraTtsError &error) {
        EXPECT_EQ(error.message(), "TTS модель компоненті табылмады: tts_config.json");
    }

    Json config = fullConfig();
    config.erase("maxFrames");
    VsplArchiveWriter badConfig("zelmora-tts-v1");
    badConfig.addEntry("tts_config.json", config.dump()).addEntry("tts_frontend.onnx", garbage);
    EXPECT_THROW(ZelmoraTtsModel::load(badConfig.writeTo(scratch.file("b.vspl")), std::nullopt, 1),
        nlohmann::json::out_of_range);

    // With a valid configuration the same garbage does reach a session and fails there, which
    // gives the two cases above their meaning. The error also comes before the absent flow and
    // vocoder entries are reported.
    VsplArchiveWriter badModel("zelmora-tts-v1");
    badModel.addEntry("tts_config.json", fullConfig().dump()).addEntry("tts_frontend.onnx", garbage);
    EXPECT_THROW(ZelmoraTtsModel::load(badModel.writeTo(scratch.file("c.vspl")), std::nullopt, 1), ZelmoraORTError);
}
