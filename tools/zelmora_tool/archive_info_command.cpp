// zelmora-tool archive-info FILE: a model archive's header and entries, every entry's digest verified.
#include "host/archive/vspl_archive_info.h"
#include "tool_command.h"

#include <iostream>

namespace {
const ToolCommand archiveInfoCommand("archive-info", "archive-info FILE",
    "Prints a model archive's header and entries and verifies every entry's digest.", {},
    [](const std::vector<std::string> &args) {
        if (args.size() != 1) {
            std::cerr << "usage: zelmora-tool archive-info FILE\n";
            return 2;
        }
        return printVsplArchiveInfo(args.front(), std::cout, std::cerr);
    });
} // namespace
