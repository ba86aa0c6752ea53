// libFuzzer target for the host's audio decoding: the input is written to a file and decoded to 16 kHz mono, once
// to the end and once asked to stop after two packets. Failures are the recogniser's own errors; a decode asked to
// stop fails with the cancellation message, and one that finishes first gives every sample.
#include "host/archive/vospel_error.h"
#include "host/asr/audio_file_decoder.h"
#include "host/asr/vospel_asr_texts.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::filesystem::path file = fuzz::writeScratchFile("input.audio", data, size);
    std::size_t whole = 0;
    try {
        whole = AudioFileDecoder::decodeTo16kMono(file, {}).size();
    } catch (const VospelError &error) {
        fuzz::check(std::strcmp(error.what(), VospelAsrTexts::cancelled) != 0, "a decode nobody stops is not stopped");
        return 0;
    }
    int asked = 0;
    try {
        const std::size_t cut = AudioFileDecoder::decodeTo16kMono(file, [&asked] { return ++asked > 2; }).size();
        fuzz::check(asked <= 2 && cut == whole, "a decode that was never stopped gives every sample");
    } catch (const VospelError &error) {
        fuzz::check(std::strcmp(error.what(), VospelAsrTexts::cancelled) == 0, "a stopped decode says so",
            QString::fromUtf8(error.what()));
    }
    return 0;
}
