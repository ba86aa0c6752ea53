#pragma once

#include <QString>
#include <vector>

// The rules of who may include, build and push what, checked over the tree's sources (app/ and the plug-in):
// nothing below app/shell/ includes it; only the router pushes a page; only the shell builds a user service, a client
// chain, a system clock or a process-wide factory; no screen includes another subsystem's screen; utils/ includes
// nothing above it.
namespace layerRules {

enum class Rule {
    ShellInclude, // a file below app/shell/ includes one of it
    PagePush, // a page pushed outside the router
    UserServiceBuilt, // a UserService made outside the shell
    ClientChainBuilt, // a routing client chain made outside the shell
    SystemClockBuilt, // a SystemClock made outside the shell
    ProcessFactory, // a process() factory defined outside the shell
    ScreenIncludesScreen, // a screen includes another subsystem's screen
    UtilsIncludesAbove, // a file of utils/ includes one above it
};

const char *ruleName(Rule rule);

struct SourceFile {
    QString path; // from the checkout's root: "app/screens/home/home_page.cpp"
    QString text;
};

// One place a rule is broken: the file and what it does there (the header it includes, the factory it defines, the
// thing it builds; empty for a push, which counts per file).
struct Breach {
    Rule rule;
    QString file;
    QString what;
    int count = 1;

    friend bool operator==(const Breach &, const Breach &) = default;
};

// The figures that show how far the tree is from the rules, over the files below the shell.
struct Figures {
    int processFactories = 0;
    int instanceAccessors = 0;
    int instanceRecipesOutsideOwner = 0;
    int filesBuildingClientChains = 0;
    int systemClocks = 0;
    int filesBuildingUserService = 0;
    int pagePushes = 0;
    int screenFilesPushing = 0;
    int shellIncludesFromBelow = 0;
};

// The sources of app/ and plugins/ under `root`.
std::vector<SourceFile> readTree(const QString &root);
// The text with its comments blanked (line breaks kept), so that a name in a comment breaks no rule.
QString withoutComments(const QString &text);
std::vector<Breach> findBreaches(const std::vector<SourceFile> &files);
Figures countFigures(const std::vector<SourceFile> &files);

} // namespace layerRules
