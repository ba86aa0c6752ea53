#pragma once

#include <functional>
#include <string>
#include <vector>

// A sub-command of zelmora-tool. Each command file registers itself with a static ToolCommand.
struct ToolCommand {
    using Run = std::function<int(const std::vector<std::string> &args)>;

    ToolCommand(std::string name, std::string usage, Run run);

    std::string name;
    std::string usage;
    Run run;
};

const std::vector<const ToolCommand *> &toolCommands();
