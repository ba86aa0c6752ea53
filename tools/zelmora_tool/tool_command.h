#pragma once

#include <functional>
#include <string>
#include <vector>

// A sub-command of zelmora-tool. Each command file registers itself with a static ToolCommand.
struct ToolCommand {
    using Run = std::function<int(const std::vector<std::string> &args)>;

    // Gui: the command draws, so the tool starts a (by default offscreen) widget application for it.
    enum class Needs { Core, Gui };

    ToolCommand(std::string name, std::string usage, Run run, Needs needs = Needs::Core);

    std::string name;
    std::string usage;
    Run run;
    Needs needs;
};

const std::vector<const ToolCommand *> &toolCommands();
