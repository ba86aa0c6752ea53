/*
 * Finds breaches of the source tree's layering by searching its text with patterns, without
 * parsing C++. readTree() collects the files with paths relative to the root, and both
 * findBreaches() and countFigures() strip the comments before matching, so commented-out code does
 * not count. The first returns breaches by file and rule, the second totals for the whole tree.
 * They share the patterns and path exceptions, so a change to one of those moves both results.
 */
#include "tests/rules/layer_rules.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <map>

using namespace Qt::StringLiterals;

namespace layerRules {

namespace {

// The closing slash matters, because this is used as a prefix: a sibling folder such as
// app/shell_tools must not match.
const QString kShell = u"app/shell/"_s;
const QString kRouter = u"app/shell/navigator_destinations.cpp"_s;

// Names that start like a factory's but work on text.
const QSet<QString> kNotFactories = {u"processRichText"_s, u"processInlineTags"_s};

// Only quoted includes are matched; those in angle brackets are left out. The path between the
// quotes is the first capture.
const QRegularExpression kInclude(
    uR"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re"_s, QRegularExpression::MultilineOption);
// A function defined at the top of a file whose name is process or process<Word>: the line starts with its type
// and holds no ';' or '{' after the name.
const QRegularExpression kFactory(uR"(^[A-Za-z][^;\n]*?\b((?:\w+::)*)(process(?:[A-Z]\w*)?)[ \t]*\([^;{\n]*$)"_s,
    QRegularExpression::MultilineOption);
// Matches a declaration like static Foo &instance() in a header.
const QRegularExpression kInstanceAccessor(uR"(\bstatic\b[^;(]*&\s*instance\s*\(\s*\))"_s);
// Matches a definition line like Foo &Foo::instance() with nothing after the brackets, so the
// opening brace has to be on the next line.
const QRegularExpression kInstanceRecipe(
    uR"(^[A-Za-z][^;\n]*&\s*(\w+)::instance\s*\(\s*\)\s*$)"_s, QRegularExpression::MultilineOption);
// Goes by the method's name whatever the receiver, since the text shows no types. push_back( does
// not match, because only ForResult may stand between push and the bracket.
const QRegularExpression kPush(uR"((?:->|\.)\s*push(?:ForResult)?\s*\()"_s);
const QRegularExpression kClientChain(
    uR"(\bRoutingHttpClient::create\s*\(|\bmake_(?:unique|shared)<RoutingHttpClient>|\bnew\s+RoutingHttpClient\b)"_s);
// Counts objects being made, not mentioned: SystemClock clock; matches, while SystemClock &clock
// does not, as a name must follow the type directly. The character class in front keeps out longer
// names such as FakeSystemClock.
const QRegularExpression kSystemClock(
    uR"((?:^|[^\w:&*<])SystemClock\s+\w+\s*[;{(]|\bmake_(?:unique|shared)<SystemClock>|\bnew\s+SystemClock\b)"_s,
    QRegularExpression::MultilineOption);
const QRegularExpression kUserService(
    uR"((?:^|[^\w:&*<])UserService\s+\w+\s*[;{(]|\bmake_(?:unique|shared)<UserService>|\bnew\s+UserService\b)"_s,
    QRegularExpression::MultilineOption);

bool inShell(const QString &path)
{
    return path.startsWith(kShell);
}

// The page stack's own source pushes onto itself.
bool isNavigatorItself(const QString &path)
{
    return path.endsWith(u"/navigator.cpp"_s) || path.endsWith(u"/navigator.h"_s);
}

// The matches don't overlap, and the iterator moves on in the loop header.
int countOf(const QRegularExpression &pattern, const QString &text)
{
    int count = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// "app/screens/home/home_page.cpp" -> "home"; empty for a file directly in screens/.
QString screenSubsystem(const QString &path)
{
    const QStringList parts = path.split(u'/');
    return parts.size() > 3 && parts[0] == u"app"_s && parts[1] == u"screens"_s ? parts[2] : QString();
}

QStringList includesOf(const QString &text)
{
    QStringList includes;
    for (auto it = kInclude.globalMatch(text); it.hasNext();)
        includes.append(it.next().captured(1));
    return includes;
}

struct Stripped {
    QString path;
    QString code;
};

std::vector<Stripped> stripped(const std::vector<SourceFile> &files)
{
    std::vector<Stripped> result;
    result.reserve(files.size());
    for (const SourceFile &file : files)
        result.push_back({file.path, withoutComments(file.text)});
    return result;
}

// Returns the qualified name and the matched line of each factory. For QWidget *processHome(Deps
// &deps) the name is processHome; processed( would not match, because a capital letter or the
// bracket must follow process.
std::vector<std::pair<QString, QString>> factoriesIn(const Stripped &file)
{
    std::vector<std::pair<QString, QString>> found;
    // Headers are passed over, so a declaration there is not taken for a definition.
    if (!file.path.endsWith(u".cpp"_s))
        return found;
    for (auto it = kFactory.globalMatch(file.code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!kNotFactories.contains(match.captured(2)))
            found.emplace_back(match.captured(1) + match.captured(2), match.captured(0));
    }
    return found;
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// R" at `at` opens a raw string unless it ends a longer name; an encoding prefix (u, U, L, u8) may stand before it.
bool startsRawString(const QString &text, qsizetype at)
{
    // Moves back over an encoding prefix, then looks at the character before it. In u8R the start
    // moves back by two. In menuR the u is taken for a prefix, but the n before it shows a longer
    // name, so this is no raw string.
    qsizetype start = at;
    for (const QString &prefix : {u"u8"_s, u"u"_s, u"U"_s, u"L"_s}) {
        if (at >= prefix.size() && QStringView(text).mid(at - prefix.size(), prefix.size()) == prefix) {
            start = at - prefix.size();
            break;
        }
    }
    return start == 0 || !isIdentifierChar(text[start - 1]);
}

// The prefix has no dot, so it covers user_service.h and user_service.cpp as well as files whose
// names go on from there.
bool buildsUserServiceItself(const QString &path)
{
    return path.startsWith(u"app/services/account/user_service"_s);
}

} // namespace

// The switch has no default, which lets compilers warn when a new rule lacks its text; the final
// return serves only values outside the enum.
const char *ruleName(Rule rule)
{
    switch (rule) {
    case Rule::ShellInclude:
        return "includes app/shell from below it";
    case Rule::PagePush:
        return "pushes a page outside navigator_destinations";
    case Rule::UserServiceBuilt:
        return "builds a UserService outside app/shell";
    case Rule::ClientChainBuilt:
        return "builds a client chain outside app/shell";
    case Rule::SystemClockBuilt:
        return "builds a SystemClock outside app/shell";
    case Rule::ProcessFactory:
        return "defines a process() factory outside app/shell";
    case Rule::ScreenIncludesScreen:
        return "includes another subsystem's screen";
    case Rule::UtilsIncludesAbove:
        return "includes from above utils/";
    }
    return "?";
}

std::vector<SourceFile> readTree(const QString &root)
{
    std::vector<SourceFile> files;
    // With exactly one slash at the end, cutting base.size() characters off leaves paths like
    // app/shell/x.cpp, the form the path checks compare with.
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    for (const QString &top : {u"app"_s, u"plugins"_s}) {
        QDirIterator it(base + top, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that can't be opened is left out without a word, so it adds neither breaches
            // nor figures.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            files.push_back({path.mid(base.size()), QString::fromUtf8(file.readAll())});
        }
    }
    // The directory iterator's order is not fixed; sorting gives the same order of breaches on
    // every run.
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return files;
}

// Copies the text without its comments but with their line breaks, so patterns tied to line starts
// still work. Strings are copied whole: include paths are quoted and must survive, and a // inside
// a string must not start a comment.
QString withoutComments(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Copies a literal from i to its closing quote and moves i past it. A backslash takes the next
    // character along, so the quote in "a\"b" does not end it.
    auto skipQuoted = [&](QChar quote) {
        qsizetype j = i + 1;
        // Stopping at the line's end limits the effect of an unclosed quote to its own line.
        while (j < n && text[j] != quote && text[j] != u'\n')
            j += text[j] == u'\\' ? 2 : 1;
        // The closing character is included; the bound is needed because an escape at the very end
        // can carry j beyond n.
        j = std::min(j + 1, n);
        out += text.mid(i, j - i);
        i = j;
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QString(text.mid(i, stop - i).count(u'\n'), u'\n');
            i = stop;
        } else if (c == u'R' && next == u'"' && startsRawString(text, i)) {
            // A raw string: its delimiter, then everything up to ")delimiter\"".
            const qsizetype open = text.indexOf(u'(', i + 2);
            // For R"re(...)re" the closer is built as )re", so a plain bracket and quote inside
            // don't end the string. Without an opening bracket or a closer, the rest of the text
            // is copied as it is.
            const QString close = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = open < 0 ? -1 : text.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            out += text.mid(i, stop - i);
            i = stop;
        } else if (c == u'"') {
            skipQuoted(u'"');
        } else if (c == u'\'' && !(i > 0 && text[i - 1].isDigit())) {
            skipQuoted(u'\''); // a digit before it makes it a digit separator
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Includes and factories give one breach each, while pushes and built objects give one per file
// with their number.
std::vector<Breach> findBreaches(const std::vector<SourceFile> &files)
{
    std::vector<Breach> breaches;
    for (const Stripped &file : stripped(files)) {
        const QString &path = file.path;
        const QString screen = screenSubsystem(path);
        // One include can break several rules: app/shell/x.h included from app/utils/ is reported
        // as ShellInclude and as UtilsIncludesAbove.
        for (const QString &include : includesOf(file.code)) {
            if (!inShell(path) && include.startsWith(kShell))
                breaches.push_back({Rule::ShellInclude, path, include});
            const QString other = screenSubsystem(include);
            // Both sides must lie in a subsystem folder, so a file directly in app/screens/
            // neither breaks this rule nor can be the reason for a breach.
            if (!screen.isEmpty() && !other.isEmpty() && other != screen)
                breaches.push_back({Rule::ScreenIncludesScreen, path, include});
            if (path.startsWith(u"app/utils/"_s) && include.startsWith(u"app/"_s)
                && !include.startsWith(u"app/utils/"_s))
                breaches.push_back({Rule::UtilsIncludesAbove, path, include});
        }
        // Stands before the shell check on purpose of order: shell files other than the router are
        // held to the push rule too.
        if (path != kRouter && !isNavigatorItself(path)) {
            if (const int pushes = countOf(kPush, file.code))
                breaches.push_back({Rule::PagePush, path, {}, pushes});
        }
        // The rules below don't bind the shell, so moving one of them above this line would start
        // reporting shell files.
        if (inShell(path))
            continue;
        if (!buildsUserServiceItself(path)) {
            if (const int made = countOf(kUserService, file.code))
                breaches.push_back({Rule::UserServiceBuilt, path, {}, made});
        }
        if (path != u"app/services/server_access/routing_http_client.cpp"_s) {
            if (const int made = countOf(kClientChain, file.code))
                breaches.push_back({Rule::ClientChainBuilt, path, {}, made});
        }
        // The dot at the end of the prefix admits system_clock.h and system_clock.cpp but not
        // system_clock_extra.cpp.
        if (!path.startsWith(u"app/platform/system_clock."_s)) {
            if (const int made = countOf(kSystemClock, file.code))
                breaches.push_back({Rule::SystemClockBuilt, path, {}, made});
        }
        for (const auto &[name, line] : factoriesIn(file))
            breaches.push_back({Rule::ProcessFactory, path, name});
    }
    return breaches;
}

// Repeats the path exceptions of findBreaches(), so the two have to be changed together.
Figures countFigures(const std::vector<SourceFile> &files)
{
    Figures figures;
    for (const Stripped &file : stripped(files)) {
        const QString &path = file.path;
        if (path != kRouter && !isNavigatorItself(path)) {
            const int pushes = countOf(kPush, file.code);
            // Only files in a screen subsystem add to these totals; a push in a plugin is a breach
            // but is not counted here.
            if (!screenSubsystem(path).isEmpty()) {
                figures.pagePushes += pushes;
                figures.screenFilesPushing += pushes > 0 ? 1 : 0;
            }
        }
        if (inShell(path))
            continue;
        for (const QString &include : includesOf(file.code))
            figures.shellIncludesFromBelow += include.startsWith(kShell) ? 1 : 0;
        figures.processFactories += int(factoriesIn(file).size());
        if (path.endsWith(u".h"_s))
            figures.instanceAccessors += countOf(kInstanceAccessor, file.code);
        else
            figures.instanceRecipesOutsideOwner += countOf(kInstanceRecipe, file.code);
        // Counts files and not matches: two chains built in one file add one. The clocks below are
        // counted match by match.
        if (path != u"app/services/server_access/routing_http_client.cpp"_s && kClientChain.match(file.code).hasMatch())
            ++figures.filesBuildingClientChains;
        if (!path.startsWith(u"app/platform/system_clock."_s))
            figures.systemClocks += countOf(kSystemClock, file.code);
        if (!buildsUserServiceItself(path) && kUserService.match(file.code).hasMatch())
            ++figures.filesBuildingUserService;
    }
    return figures;
}

} // namespace layerRules
