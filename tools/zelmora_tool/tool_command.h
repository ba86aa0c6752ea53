#pragma once

#include <functional>
#include <string>
#include <vector>

// A sub-command of zelmora-tool. Each command file registers itself with a static ToolCommand.
struct ToolCommand {
    using Run = std::function<int(const std::vector<std::string> &args)>;

    // Gui: the command draws, so the tool starts a (by default offscreen) widget application for it.
    enum class Needs { Core, Gui };

    // One flag as the help describes it ("--bundle FILE", "the model bundle to use").
    struct Option {
        std::string flag;
        std::string description;
    };

    // synopsis: the command line ("to-zaze [--kazakh-only]"); summary: what the command does, in one line.
    ToolCommand(std::string name, std::string synopsis, std::string summary, std::vector<Option> options, Run run,
        Needs needs = Needs::Core);

    // The synopsis, the summary and the flags, as "zelmora-tool COMMAND --help" prints them.
    std::string help() const;

    std::string name;
    std::string synopsis;
    std::string summary;
    std::vector<Option> options;
    Run run;
    Needs needs;
};

const std::vector<const ToolCommand *> &toolCommands();
