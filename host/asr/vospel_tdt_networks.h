#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The two small networks the transducer decoder steps through: the prediction network (one step per emitted token)
// and the joint network (one step per decoding step). Failures throw.
class VospelTdtNetworks {
public:
    static constexpr std::size_t kPredictionWidth = 640;

    struct PredictionState {
        std::vector<float> dec; // the last output, kPredictionWidth floats
        std::vector<float> h;
        std::vector<float> c;
    };

    virtual ~VospelTdtNetworks() = default;
    // One step of the prediction network from the state (h, c) with the token.
    virtual PredictionState predict(std::int64_t token, const std::vector<float> &h, const std::vector<float> &c) = 0;
    // The token scores and then the duration scores of one encoder frame against the prediction output.
    virtual std::vector<float> joint(std::span<const float> encoderFrame, const std::vector<float> &dec) = 0;
};
