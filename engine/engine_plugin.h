#pragma once

// A native plug-in, kept alive by its registrar for as long as the engine runs.
class EnginePlugin {
public:
    virtual ~EnginePlugin() = default;
};
