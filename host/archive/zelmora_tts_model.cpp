#include "host/archive/zelmora_tts_model.h"

#include "host/archive/zelmora_tts_archive_reader.h"
#include "host/inference/zelmora_memory.h"
#include "host/inference/zelmora_wipe_on_exit.h"

#include <algorithm>
#include <thread>

std::int32_t ZelmoraTtsModel::defaultIntraOpThreads()
{
    return std::clamp(static_cast<std::int32_t>(std::thread::hardware_concurrency()), 2, 6);
}

ZelmoraTtsModel ZelmoraTtsModel::load(const std::filesystem::path &modelURL,
    const std::optional<std::string> &expectedSha256, std::int32_t intraOpThreads)
{
    const ZelmoraTtsArchiveReader reader(modelURL, expectedSha256);
    ZelmoraTtsModel model;
    {
        std::vector<std::uint8_t> bytes = reader.readEntryData("tts_config.json");
        const ZelmoraWipeOnExit wipe(bytes); // the configuration is wiped whether decoding succeeds or throws
        model.config = ZelmoraTtsConfig::decode(bytes);
    }
    // One model at a time, handing free memory back after each, keeps the peak near one model's bytes.
    model.frontendSession = reader.loadInMemorySession("tts_frontend.onnx", intraOpThreads);
    ZelmoraReleaseMallocMemory();
    model.flowSession = reader.loadInMemorySession("tts_flow.onnx", intraOpThreads);
    ZelmoraReleaseMallocMemory();
    model.vocoderSession = reader.loadInMemorySession("tts_vocoder.onnx", intraOpThreads);
    ZelmoraReleaseMallocMemory();
    return model;
}
