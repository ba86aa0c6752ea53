// zelmora-tool: developer commands over the system's own code (see each command's usage).
#include "tool_command.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

namespace {
std::vector<const ToolCommand *> &registry()
{
    static std::vector<const ToolCommand *> commands;
    return commands;
}

int usage()
{
    std::fputs("usage: zelmora-tool COMMAND [ARGS]\n", stderr);
    for (const ToolCommand *command : registry())
        std::fprintf(stderr, "  %s\n", command->usage.c_str());
    return 2;
}
} // namespace

ToolCommand::ToolCommand(std::string name, std::string usage, Run run, Needs needs)
    : name(std::move(name))
    , usage(std::move(usage))
    , run(std::move(run))
    , needs(needs)
{
    registry().push_back(this);
}

const std::vector<const ToolCommand *> &toolCommands()
{
    return registry();
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string name = argv[1];
    for (const ToolCommand *command : registry()) {
        if (command->name != name)
            continue;
        const std::vector<std::string> args(argv + 2, argv + argc);
        if (command->needs == ToolCommand::Needs::Gui) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            return command->run(args);
        }
        QCoreApplication app(argc, argv);
        return command->run(args);
    }
    return usage();
}
