/*
 * Checks the layer rules on the real tree and on small planted sources. The tree test scans the
 * sources, pairs every breach with the allowed list and then looks for entries that paired with
 * nothing, so a new breach and a stale entry both fail. The planted rows show each rule both
 * firing and staying quiet, which guards against a scan that finds nothing and so lets the tree
 * pass. A last test pins down how comments are blanked before names are looked for.
 */
#include "tests/rules/layer_rules.h"
#include "tests/rules/layer_rules_allowed.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;
using namespace layerRules;

namespace {

// Pairs by rule, file and thing, and leaves the count out: a breach that happens too often still
// finds its entry and is then reported as more than allowed, not as unlisted.
bool allows(const Allowed &allowed, const Breach &breach)
{
    return allowed.rule == breach.rule && breach.file == QLatin1String(allowed.file)
        && breach.what == QLatin1String(allowed.what);
}

// Builds the failure text from the file, the rule's name and, where they say something, the thing
// and the count: a count of 3 ends it with "(3 times)", a count of 1 adds nothing.
QString describe(const Breach &breach)
{
    QString text = breach.file + u' ' + QString::fromLatin1(ruleName(breach.rule));
    if (!breach.what.isEmpty())
        text += u": "_s + breach.what;
    if (breach.count > 1)
        text += u" ("_s + QString::number(breach.count) + u" times)"_s;
    return text;
}

// Runs the scan over a tree of one file. The path matters as much as the text, since it decides
// which layer the file belongs to.
std::vector<Breach> breachesOf(const QString &path, const QString &text)
{
    return findBreaches({SourceFile {path, text}});
}

} // namespace

// Every breach in the tree is on the allowed list, and every entry of the list still names one, so the list only
// shrinks. The figures show how far the moves have come.
TEST(LayerRules, TheTreeKeepsItsRules)
{
    const std::vector<SourceFile> tree = readTree(testPaths::source({}));
    // With a wrong root the breach loop would have nothing to check and every allowed entry would
    // be reported as gone; stopping here names the real cause.
    ASSERT_GT(tree.size(), 1000u) << "the sources were not found";
    const std::vector<Breach> breaches = findBreaches(tree);
    const std::vector<Allowed> &allowed = allowedBreaches();
    // One flag for each allowed entry, at the same index, set once a breach pairs with it.
    std::vector<bool> used(allowed.size(), false);
    for (const Breach &breach : breaches) {
        bool found = false;
        // The search goes on after a match, so if two entries have the same key both are marked
        // used and both limits apply.
        for (size_t i = 0; i < allowed.size(); ++i) {
            if (!allows(allowed[i], breach))
                continue;
            found = true;
            used[i] = true;
            EXPECT_LE(breach.count, allowed[i].count) << describe(breach).toStdString() << ": more than allowed";
        }
        // No entry paired with this breach: the code has to change, or the breach needs an entry
        // with its reason.
        EXPECT_TRUE(found) << describe(breach).toStdString();
    }
    int waiting = 0;
    for (size_t i = 0; i < allowed.size(); ++i) {
        // Counts entries, not breaches: a list of 14 with one Kept entry gives 13 waiting.
        waiting += allowed[i].stay == Stay::UntilMoved ? 1 : 0;
        EXPECT_TRUE(used[i]) << allowed[i].file << " " << ruleName(allowed[i].rule) << " " << allowed[i].what
                             << ": no longer happens; take it off the allowed list";
    }
    // The figures are printed for the reader; no expectation depends on them.
    const Figures figures = countFigures(tree);
    std::cout << "Below app/shell:\n"
              << "  process() factories: " << figures.processFactories << "\n"
              << "  instance() accessors: " << figures.instanceAccessors
              << " (recipes outside the owner: " << figures.instanceRecipesOutsideOwner << ")\n"
              << "  files that build their own client chain: " << figures.filesBuildingClientChains << "\n"
              << "  private SystemClocks: " << figures.systemClocks << "\n"
              << "  files that build a UserService: " << figures.filesBuildingUserService << "\n"
              << "  page pushes in screen files: " << figures.pagePushes << " in " << figures.screenFilesPushing
              << " files\n"
              << "  includes into app/shell: " << figures.shellIncludesFromBelow << "\n"
              << "Allowed breaches waiting for their move: " << waiting << "\n";
}

// Each rule finds a breach planted in a one-file tree, and lets the same code pass where it belongs.
TEST(LayerRules, EachRuleCatchesAPlantedBreach)
{
    // The same code appears under different paths to show where a rule ends. A push is caught in a
    // screen and also in app/shell/pages/, but passes in navigator_destinations.cpp. A name that
    // begins with "process" is not enough for a factory: processDownloadClients is caught,
    // processRichText passes.
    const struct {
        const char *name;
        QString path;
        QString text;
        // The one rule the row must break; empty where the scan must find nothing.
        std::optional<Rule> rule;
    } rows[] = {
        {"shellIncludedByAScreen", u"app/screens/home/home_page.cpp"_s, u"#include \"app/shell/app_services.h\"\n"_s,
            Rule::ShellInclude},
        {"shellIncludedByTheShell", u"app/shell/app_root.cpp"_s, u"#include \"app/shell/app_services.h\"\n"_s, {}},
        {"pagePushedByAScreen", u"app/screens/courses/my_courses_screen.cpp"_s,
            u"void f()\n{\n    navigator->pushForResult(page);\n}\n"_s, Rule::PagePush},
        {"pageMadeByItsMaker", u"app/shell/pages/courses_pages.cpp"_s,
            u"void f()\n{\n    Navigator::of(context)->push(page);\n}\n"_s, Rule::PagePush},
        {"pageOpenedByTheRouter", u"app/shell/navigator_destinations.cpp"_s,
            u"void f()\n{\n    navigator->pushForResult(page);\n}\n"_s, {}},
        {"userServiceInAController", u"app/controllers/courses/x.cpp"_s,
            u"struct Owned {\n    UserService users;\n};\n"_s, Rule::UserServiceBuilt},
        {"userServiceMadeInAService", u"app/services/courses/x.cpp"_s,
            u"auto users = std::make_unique<UserService>();\n"_s, Rule::UserServiceBuilt},
        {"userServiceBorrowed", u"app/controllers/courses/x.cpp"_s,
            u"void f(UserService &users, std::shared_ptr<UserService> shared);\n"_s, {}},
        {"chainInAScreen", u"app/screens/media/x.cpp"_s,
            u"void f()\n{\n    auto client = RoutingHttpClient::create();\n}\n"_s, Rule::ClientChainBuilt},
        {"chainInTheOwner", u"app/shell/app_services.cpp"_s, u"auto c = RoutingHttpClient::create();\n"_s, {}},
        {"clockInAWidget", u"app/widgets/kit/x.cpp"_s,
            u"Clock &clock()\n{\n    static SystemClock clock;\n    return clock;\n}\n"_s, Rule::SystemClockBuilt},
        {"clockNamedInAComment", u"app/widgets/kit/x.cpp"_s,
            u"// not a static SystemClock clock; but the given one\n/* SystemClock other; */\n"_s, {}},
        {"factoryInAController", u"app/controllers/home/x.cpp"_s,
            u"HomeSearchController::Sources HomeSearchController::Sources::process()\n{\n}\n"_s, Rule::ProcessFactory},
        {"freeFactoryInAService", u"app/services/downloads/x.cpp"_s,
            u"HttpClientFactory processDownloadClients()\n{\n}\n"_s, Rule::ProcessFactory},
        {"factoryInAPageMaker", u"app/shell/pages/home_pages.cpp"_s,
            u"HomeSearchController::Sources processSearchSources()\n{\n}\n"_s, {}},
        {"textWorkNamedLikeAFactory", u"app/controllers/courses/x.cpp"_s,
            u"QString processRichText(const QString &text)\n{\n}\n"_s, {}},
        {"screenIncludesAnotherSubsystems", u"app/screens/courses/x.cpp"_s,
            u"#include \"app/screens/account/login_screen.h\"\n"_s, Rule::ScreenIncludesScreen},
        {"screenIncludesItsOwn", u"app/screens/courses/x.cpp"_s,
            u"#include \"app/screens/courses/course_detail_screen.h\"\n"_s, {}},
        {"utilsIncludesAService", u"app/utils/text/x.h"_s, u"#include \"app/services/books/book_service.h\"\n"_s,
            Rule::UtilsIncludesAbove},
        {"utilsIncludesUtils", u"app/utils/text/x.h"_s, u"#include \"app/utils/json/json.h\"\n#include <QString>\n"_s,
            {}},
    };
    for (const auto &row : rows) {
        // Adds the row's name to any failure below, as the rows share the same expectations.
        SCOPED_TRACE(row.name);
        const std::vector<Breach> found = breachesOf(row.path, row.text);
        if (!row.rule) {
            // The streamed text is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(found.empty()) << describe(found.front()).toStdString();
            continue;
        }
        // Exactly one breach: a second rule firing on the same text is a failure too. The
        // assertion also guards front() below, and ends the whole test, so later rows do not run.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front().rule, *row.rule) << describe(found.front()).toStdString();
    }
}

TEST(LayerRules, CommentsAreBlankedButStringsAndLineBreaksStay)
{
    // The text mixes the cases that could mislead a scanner: comment marks inside a string, a raw
    // string holding a quote, a slash as a character and a digit separator. The block comment
    // spans two lines and leaves just its line break, which is why two breaks follow "a " in the
    // result.
    const QString text = u"a // x\n/* y\nz */ \"// kept\" uR\"(/* \" raw */)\" u'/' 1'000 b\n"_s;
    EXPECT_EQ(withoutComments(text), u"a \n\n \"// kept\" uR\"(/* \" raw */)\" u'/' 1'000 b\n"_s);
}
