// zelmora-tool to-cyrillic: Zaze script on standard input, Kazakh Cyrillic on standard output, converted on the
// device with the model bundle (the application's asset unless --bundle names one, gzipped or not).
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "tool_command.h"

#include <QFile>
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

namespace {
QByteArray readBundle(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(path + ": cannot open");
    return file.readAll();
}

int run(const std::vector<std::string> &args)
{
    std::string bundlePath;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--bundle" && i + 1 < args.size()) {
            bundlePath = args[++i];
            continue;
        }
        std::fprintf(stderr, "to-cyrillic: unknown argument %s\n", args[i].c_str());
        return 2;
    }
    try {
        const QByteArray bytes
            = bundlePath.empty() ? Zaze2KzCtcService::readApplicationAsset() : readBundle(bundlePath);
        const bool gzipped = bytes.startsWith("\x1f\x8b");
        const std::unique_ptr<Zaze2KzCtcEngine> engine
            = gzipped ? Zaze2KzCtcEngine::fromGzipBytes(bytes) : Zaze2KzCtcEngine::fromRawBytes(bytes);
        const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        const QString converted = engine->convert(QString::fromUtf8(input));
        std::cout << Zaze2KzCtcService::normalizeMixedLatinCyrillicTokens(converted).toStdString();
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "to-cyrillic: %s\n", error.what());
        return 1;
    }
}

const ToolCommand toCyrillic(
    "to-cyrillic", "to-cyrillic [--bundle FILE]   UTF-8 Zaze on stdin, Cyrillic on stdout", run);
} // namespace
