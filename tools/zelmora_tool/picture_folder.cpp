/*
 * Checks a picture command's arguments in full before it touches the disk, then makes the folder
 * and installs the fonts, and gives back either that folder or an exit code, which the caller must
 * test first.
 */
#include "picture_folder.h"

#include "app/platform/files/asset_bundle.h"
#include "app/theme/app_fonts.h"

#include <cstdio>

PictureFolder PictureFolder::open(const char *command, const std::vector<std::string> &args, const char *what)
{
    std::vector<std::string> paths;
    QString assetRoot = AssetBundle::root().rootDir();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An "--assets" given last without a value falls through to the next branch and is
        // reported as unknown.
        if (args[i] == "--assets" && i + 1 < args.size()) {
            assetRoot = QString::fromStdString(args[++i]);
        } else if (args[i].starts_with("--")) {
            std::fprintf(stderr, "%s: unknown argument %s\n", command, args[i].c_str());
            return {.failure = 2};
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 1) {
        std::fprintf(stderr, "%s: give the folder to write the %s to\n", command, what);
        return {.failure = 2};
    }
    const QDir out(QString::fromStdString(paths[0]));
    // mkpath also succeeds when the folder exists, so a command can be run again into the same
    // one.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "%s: cannot make %s\n", command, paths[0].c_str());
        return {.failure = 1};
    }
    if (AppFonts::install(AssetBundle(assetRoot)).isEmpty())
        std::fprintf(
            stderr, "%s: no fonts under %s/assets/fonts; using the system's\n", command, qPrintable(assetRoot));
    return {.out = out};
}
