#pragma once

#include "host/asr/vospel_tdt_networks.h"

class ZelmoraORTInMemorySession;
class ZelmoraORTRunControl;

// The transducer's prediction and joint networks as inference sessions, evaluated under the engine's run control.
// An evaluation's failure throws its ZelmoraORTError; a missing or short output throws a VospelError.
class VospelOrtTdtNetworks : public VospelTdtNetworks {
public:
    VospelOrtTdtNetworks(const ZelmoraORTInMemorySession &decoder, const ZelmoraORTInMemorySession &joint,
        ZelmoraORTRunControl *control);

    PredictionState predict(std::int64_t token, const std::vector<float> &h, const std::vector<float> &c) override;
    std::vector<float> joint(std::span<const float> encoderFrame, const std::vector<float> &dec) override;

private:
    const ZelmoraORTInMemorySession &m_decoder;
    const ZelmoraORTInMemorySession &m_joint;
    ZelmoraORTRunControl *m_control;
};
