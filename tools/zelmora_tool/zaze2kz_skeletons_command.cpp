// zelmora-tool zaze2kz-skeletons: Zaze words on standard input, the key of each word's skeleton in the model
// bundle's index on standard output ("0x" and 16 hex digits), line for line. The bundle trainer keys the index
// through this, so the keys are those the engine computes.
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"
#include "tool_command.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {
int runZaze2kzSkeletons(const std::vector<std::string> &args)
{
    if (!args.empty()) {
        std::fputs("usage: zelmora-tool zaze2kz-skeletons < WORDS\n", stderr);
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString skeleton = Zaze2KzLetterRules::normalizeZazeSkeleton(QString::fromUtf8(line));
        std::printf("0x%016" PRIx64 "\n", Zaze2KzLexicon::skeletonKey(skeleton));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const ToolCommand zaze2kzSkeletonsCommand("zaze2kz-skeletons", "zaze2kz-skeletons",
    "Zaze words on stdin, the key of each word's skeleton in the model bundle's index on stdout.", {},
    runZaze2kzSkeletons);
} // namespace
