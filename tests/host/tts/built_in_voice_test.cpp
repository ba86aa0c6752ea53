// The voice the application ships (assets/offline/tts): its release record, and speech from the real archive.
#include "app/models/speech_models/zelmora_tts_model_release.h"
#include "app/services/read_aloud/zelmora_tts_g2p.h"
#include "app/utils/json/json.h"
#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/inference/zelmora_ort_run_control.h"
#include "host/tts/zelmora_tts_engine.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path shipped(const QString &name)
{
    return testPaths::source(u"assets/offline/tts/"_s + name).toStdString();
}

// A function that returns a value cannot use ASSERT, so an unreadable or malformed record marks
// the test as failed and the release is then built from an empty object.
ZelmoraTtsModelRelease shippedRelease()
{
    QFile file(shipped(u"release.json"_s));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(file.readAll()));
    EXPECT_TRUE(root && root->is_object());
    return ZelmoraTtsModelRelease::fromJson(root ? *root : ordered_json::object());
}

// The clip is read as a 44-byte header followed by 16-bit samples, so 48 bytes give two samples.
// The input must hold at least the header, because the unsigned subtraction would wrap below 44.
std::vector<float> samplesOf(const std::vector<std::uint8_t> &wav)
{
    std::vector<float> samples((wav.size() - 44) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Copying the two bytes avoids reading a 16-bit value through a byte pointer that may not
        // be aligned for it.
        std::int16_t value;
        std::memcpy(&value, wav.data() + 44 + 2 * i, 2);
        // Dividing by 32768 maps the samples to the range from -1 up to just under 1: 16384
        // becomes 0.5.
        samples[i] = float(value) / 32768.0f;
    }
    return samples;
}

// The share of 20 ms windows louder than a whisper.
double loudShare(const std::vector<float> &samples, std::int64_t sampleRate)
{
    // A fiftieth of a second is 20 ms, which is 480 samples at a rate of 24000. The rate must be
    // at least 50, or the window would be empty and the loop would not advance.
    const std::size_t window = std::size_t(sampleRate / 50);
    std::size_t loud = 0;
    std::size_t windows = 0;
    // Samples left over after the last full window are ignored, and a clip shorter than one window
    // yields 0.
    for (std::size_t start = 0; start + window <= samples.size(); start += window, ++windows) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i)
            energy += samples[i] * samples[i];
        // The measure is the root mean square of the window, and 0.01 of full scale is about 328
        // in 16-bit units.
        loud += std::sqrt(energy / double(window)) > 0.01 ? 1 : 0;
    }
    return windows == 0 ? 0 : double(loud) / double(windows);
}

} // namespace

TEST(BuiltInVoice, TheShippedArchiveMatchesItsRecordAndLoads)
{
    const ZelmoraTtsModelRelease release = shippedRelease();
    EXPECT_EQ(release.runtimeId, u"zelmora-tts-v1"_s);
    EXPECT_TRUE(release.matchesPlatform());
    EXPECT_EQ(qint64(std::filesystem::file_size(shipped(u"model.vspl"_s))), release.sizeBytes);
    EXPECT_EQ(ZelmoraTtsArchiveReader::sha256File(shipped(u"model.vspl"_s)), release.sha256.toStdString());

    // The engine gets the expected hash too, so loading is tried with the same record that was
    // just compared with the file.
    const ZelmoraTtsEngine engine(shipped(u"model.vspl"_s), release.sha256.toStdString());
    const ZelmoraTtsConfig &config = engine.config();
    EXPECT_EQ(config.version, release.version.toStdString());
    EXPECT_EQ(config.speakers, (std::vector<std::string> {"Ерлан", "Айгүл"}));
    EXPECT_TRUE(config.residualFlow);
    EXPECT_EQ(config.punctuationProsody, false); // the voice has not learnt the utterance codes
}

TEST(BuiltInVoice, SpeaksEveryKindOfInputAudiblyAtAPlausibleLength)
{
    const ZelmoraTtsEngine engine(shipped(u"model.vspl"_s), std::nullopt);
    const QString plain = u"Адамдардың бәрі тумысынан азат және тең болып дүниеге келеді."_s;
    struct Case {
        const char *name;
        QString text;
        float speed;
        std::int64_t voice;
    };
    const Case cases[] = {
        {"plain", plain, 1.0f, 0},
        {"question", u"Сіз бүгін кітапханаға барасыз ба?"_s, 1.0f, 1},
        {"long chunk",
            u"Адам баласы үйелменінің барлық мүшелеріне тән қадір‐қасиетін, құқықтарының теңдігі мен тартып "
            "алынбайтындығын тану, бостандық пен әділдіктің және жалпыға бірдей бейбітшіліктің негізі болып "
            "табылатынына назар аудара отырып, біз осы декларацияны жариялаймыз."_s,
            1.0f, 0},
        {"slow", plain, 0.5f, 0},
        {"fast", plain, 2.0f, 1},
    };
    // Keys are the exact speed literals of the cases, so looking them up by the same literals
    // below finds them.
    std::map<float, double> plainSeconds;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZelmoraTtsPhonemized phonemes = ZelmoraTtsG2p::phonemize(c.text, {});
        ASSERT_GT(phonemes.length(), 10);
        const std::vector<std::int64_t> tokens(phonemes.tokenIds().begin(), phonemes.tokenIds().end());
        const std::vector<std::int64_t> stress(phonemes.stress().begin(), phonemes.stress().end());
        ZelmoraORTRunControl control;
        const ZelmoraTtsEngine::Synthesis clip
            = engine.synthesizeWav(tokens, stress, c.voice, c.speed, std::nullopt, 42, control);

        // Between 30 and 150 ms a symbol at the normal rate, as a person would speak it.
        const double perSymbol = clip.durationSec * c.speed / double(tokens.size());
        // Multiplying by the speed undoes its effect: 100 symbols spoken in 4 s at speed 2 count
        // as 0.08 s each, the same as 8 s at speed 1. One pair of limits thus serves every case.
        EXPECT_GT(perSymbol, 0.03);
        EXPECT_LT(perSymbol, 0.15);
        // More than half of the windows must be loud, so a clip of the right length that is mostly
        // silence still fails.
        EXPECT_GT(loudShare(samplesOf(clip.wav), clip.sampleRate), 0.5);
        // The question and the long chunk also run at speed 1, so without this test they would
        // overwrite the plain sentence's length.
        if (c.text == plain)
            plainSeconds[c.speed] = clip.durationSec;
    }
    // Doubling the speed would ideally halve the length, a ratio of 2, and 1.6 leaves some slack.
    // The fast clip also uses the other voice, so this ratio includes the difference between the
    // speakers.
    EXPECT_GT(plainSeconds[1.0f], 1.6 * plainSeconds[2.0f]);
    EXPECT_GT(plainSeconds[0.5f], 1.6 * plainSeconds[1.0f]);
}
