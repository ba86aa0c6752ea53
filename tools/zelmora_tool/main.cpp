// zelmora-tool: developer commands over the system's own code; "zelmora-tool --help" lists them.
#include "tool_command.h"

#include "app/shell/app_services.h"
#include "app/utils/async/process_shutdown.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "engine/engine_application.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {
std::vector<const ToolCommand *> &registry()
{
    static std::vector<const ToolCommand *> commands;
    return commands;
}

// As the program does when it quits: what the command left waiting on a timer or the network (a picture's cover
// fetch, say) ends while the application object still stands. The figures the commands print are read by scripts
// and tests, in whatever locale they run: numbers stay in the C locale, as in the program.
int runToTheEnd(const ToolCommand &command, const std::vector<std::string> &args)
{
    EngineApplication::keepCNumbers();
    const int result = command.run(args);
    processShutdown::run();
    return result;
}

bool isHelpFlag(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

// The commands by name: registration follows static initialisation, whose order differs from build to build.
std::vector<const ToolCommand *> sortedCommands()
{
    std::vector<const ToolCommand *> commands = registry();
    std::sort(commands.begin(), commands.end(), [](auto *a, auto *b) { return a->name < b->name; });
    return commands;
}

// One line per flag, the descriptions lined up.
std::string optionLines(const std::vector<ToolCommand::Option> &options, const std::string &indent)
{
    size_t width = 0;
    for (const ToolCommand::Option &option : options)
        width = std::max(width, option.flag.size());
    std::string text;
    for (const ToolCommand::Option &option : options)
        text += indent + option.flag + std::string(width - option.flag.size() + 3, ' ') + option.description + "\n";
    return text;
}

std::string overview()
{
    std::string text = "usage: zelmora-tool COMMAND [ARGS]\n"
                       "       zelmora-tool COMMAND --help   the command's own flags\n\ncommands:\n";
    for (const ToolCommand *command : sortedCommands()) {
        text += "  " + command->synopsis + "\n      " + command->summary + "\n";
        text += optionLines(command->options, "      ");
    }
    return text;
}

const ToolCommand *findCommand(std::string_view name)
{
    const auto found = std::find_if(
        registry().begin(), registry().end(), [&](const ToolCommand *command) { return command->name == name; });
    return found == registry().end() ? nullptr : *found;
}
} // namespace

ToolCommand::ToolCommand(
    std::string name, std::string synopsis, std::string summary, std::vector<Option> options, Run run, Needs needs)
    : name(std::move(name))
    , synopsis(std::move(synopsis))
    , summary(std::move(summary))
    , options(std::move(options))
    , run(std::move(run))
    , needs(needs)
{
    registry().push_back(this);
}

std::string ToolCommand::help() const
{
    std::string text = "usage: zelmora-tool " + synopsis + "\n" + summary + "\n";
    if (!options.empty()) {
        text += '\n';
        text += optionLines(options, "  ");
    }
    return text;
}

const std::vector<const ToolCommand *> &toolCommands()
{
    return registry();
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(overview().c_str(), stderr);
        return 2;
    }
    const std::string name = argv[1];
    const bool helpAsked = isHelpFlag(name) || name == "help";
    if (helpAsked && argc == 2) {
        std::fputs(overview().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::string commandName = helpAsked ? argv[2] : name; // "help COMMAND" as "COMMAND --help"
    const ToolCommand *command = findCommand(commandName);
    if (!command) {
        std::fprintf(stderr, "zelmora-tool: unknown command %s\n\n%s", commandName.c_str(), overview().c_str());
        return 2;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (helpAsked || std::any_of(args.begin(), args.end(), isHelpFlag)) {
        std::fputs(command->help().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command->needs == ToolCommand::Needs::Gui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // As the program does: the players of pictures that hold a reader (page-turn sounds) use FFmpeg.
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        QApplication app(argc, argv);
        SnackBarHost::setClock(&AppServices::current().clock()); // as the program's owner does at its start
        return runToTheEnd(*command, args);
    }
    QCoreApplication app(argc, argv);
    return runToTheEnd(*command, args);
}
