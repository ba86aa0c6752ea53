/*
 * Runs the transducer's prediction and joint steps on two inference sessions, turning float
 * vectors into named tensors and back. predict returns a state whose h and c the caller feeds into
 * the next call, while its dec goes to joint. Both go through run, which turns a failed evaluation
 * into an exception, and output, which rejects a result lacking the expected name.
 */
#include "host/asr/vospel_ort_tdt_networks.h"

#include "host/archive/vospel_error.h"
#include "host/asr/vospel_asr_texts.h"
#include "host/inference/zelmora_ort_in_memory_session.h"

namespace {
constexpr std::int64_t kWidth = VospelTdtNetworks::kPredictionWidth;

// The reference points into the given map, which must outlive its use.
const ZelmoraORTTensor &output(const ZelmoraORTInMemorySession::Tensors &outputs, const char *name)
{
    const auto found = outputs.find(name);
    if (found == outputs.end())
        throw VospelError(VospelAsrTexts::badModelOutput);
    return found->second;
}

ZelmoraORTInMemorySession::Tensors run(const ZelmoraORTInMemorySession &session,
    const ZelmoraORTInMemorySession::Tensors &inputs, const std::vector<std::string> &names,
    ZelmoraORTRunControl *control)
{
    ZelmoraORTError error;
    std::optional<ZelmoraORTInMemorySession::Tensors> outputs = session.runWithInputs(inputs, names, control, &error);
    if (!outputs)
        throw error;
    return std::move(*outputs);
}
} // namespace

VospelOrtTdtNetworks::VospelOrtTdtNetworks(
    const ZelmoraORTInMemorySession &decoder, const ZelmoraORTInMemorySession &joint, ZelmoraORTRunControl *control)
    : m_decoder(decoder)
    , m_joint(joint)
    , m_control(control)
{
}

VospelTdtNetworks::PredictionState VospelOrtTdtNetworks::predict(
    std::int64_t token, const std::vector<float> &h, const std::vector<float> &c)
{
    const std::int64_t target[] = {token};
    // One token in a batch of one; h and c are passed as single rows of kPredictionWidth values.
    const ZelmoraORTInMemorySession::Tensors outputs = run(m_decoder,
        {{"target", ZelmoraORTTensor::fromInt64s(target, {1, 1})},
            {"h_in", ZelmoraORTTensor::fromFloats(h, {1, 1, kWidth})},
            {"c_in", ZelmoraORTTensor::fromFloats(c, {1, 1, kWidth})}},
        {"dec_out", "h_out", "c_out"}, m_control);
    PredictionState state {output(outputs, "dec_out").floatValues(), output(outputs, "h_out").floatValues(),
        output(outputs, "c_out").floatValues()};
    // The joint network and the next step read this many values of each.
    if (state.dec.size() < kPredictionWidth || state.h.size() < kPredictionWidth || state.c.size() < kPredictionWidth)
        throw VospelError(VospelAsrTexts::badModelOutput);
    return state;
}

std::vector<float> VospelOrtTdtNetworks::joint(std::span<const float> encoderFrame, const std::vector<float> &dec)
{
    const ZelmoraORTInMemorySession::Tensors outputs = run(m_joint,
        {{"enc", ZelmoraORTTensor::fromFloats(encoderFrame, {1, static_cast<std::int64_t>(encoderFrame.size())})},
            {"dec", ZelmoraORTTensor::fromFloats(dec, {1, kWidth})}},
        {"logits"}, m_control);
    // The size is not checked here, since only the decoder knows how many token and duration
    // scores it expects.
    return output(outputs, "logits").floatValues();
}
