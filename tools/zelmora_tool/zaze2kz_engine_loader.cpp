/*
 * Reads a whole model bundle into memory, from the given path or, when that is empty, through the
 * application's asset reader, and builds the engine from the bytes.
 */
#include "tools/zelmora_tool/zaze2kz_engine_loader.h"

#include "app/platform/files/asset_bundle.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"

#include <QFile>
#include <stdexcept>

std::unique_ptr<Zaze2KzCtcEngine> loadZaze2KzEngine(const std::string &bundlePath)
{
    QByteArray bytes;
    std::string source = bundlePath;
    if (bundlePath.empty()) {
        // Set before the read, so that both catch blocks can name the file.
        source = (AssetBundle::root().rootDir() + u'/' + QLatin1String(Zaze2KzCtcService::kAssetPath)).toStdString();
        try {
            bytes = Zaze2KzCtcService::readApplicationAsset();
        } catch (const AssetBundle::Error &) {
            throw std::runtime_error(source + ": cannot read the shipped model bundle (name one with --bundle)");
        }
    } else {
        QFile file(QString::fromStdString(bundlePath));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(bundlePath + ": cannot open");
        bytes = file.readAll();
    }
    try {
        // 1F 8B are the first two bytes of a gzip member. Anything else, an empty file included,
        // is parsed as a raw bundle.
        return bytes.startsWith("\x1f\x8b") ? Zaze2KzCtcEngine::fromGzipBytes(bytes)
                                            : Zaze2KzCtcEngine::fromRawBytes(bytes);
    } catch (const std::exception &error) {
        throw std::runtime_error(source + ": " + error.what());
    }
}
