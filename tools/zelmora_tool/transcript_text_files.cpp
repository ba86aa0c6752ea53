/*
 * Gives a whole file as bytes from disk or from the asset bundle, and turns the bundle's exception
 * and a failed open into the same nullopt.
 */
#include "tools/zelmora_tool/transcript_text_files.h"

#include "app/platform/files/asset_bundle.h"

#include <QFile>
#include <cstdio>
#include <exception>

std::optional<QByteArray> readTranscriptTextFile(const char *command, const std::string &path, const char *assetKey)
{
    if (path.empty()) {
        try {
            return AssetBundle::root().load(QString::fromLatin1(assetKey));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", command, error.what());
            return std::nullopt;
        }
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s: cannot open\n", command, path.c_str());
        return std::nullopt;
    }
    // An empty file gives an engaged optional with no bytes, which callers can tell from nullopt.
    return file.readAll();
}
