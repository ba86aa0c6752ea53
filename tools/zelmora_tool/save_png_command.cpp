// zelmora-tool save-png: saves a PNG file into Downloads as the application saves its screenshots.
#include "app/services/downloads/gallery_export_service.h"
#include "tool_command.h"

#include <QEventLoop>
#include <QFile>
#include <cstdio>
#include <optional>

namespace {

// Takes the bytes and the name by value, so the coroutine's own frame holds them while it is
// suspended. The service, the result and the loop are references and must outlive it. The result
// is set before the loop is told to quit, because the caller reads it right after the loop ends.
QCoro::Task<> saveAndStop(
    GalleryExportService &service, QByteArray bytes, QString name, std::optional<bool> &saved, QEventLoop &loop)
{
    saved = co_await service.savePngBytes(std::move(bytes), std::move(name));
    loop.quit();
}

int runSavePng(const std::vector<std::string> &args)
{
    if (args.size() != 2) {
        std::fputs("save-png: give the PNG file and the name to save it under\n", stderr);
        return 2;
    }
    QFile file(QString::fromStdString(args[0]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "save-png: cannot read %s: %s\n", args[0].c_str(), qPrintable(file.errorString()));
        return 1;
    }
    GalleryExportService &service = GalleryExportService::instance();
    QEventLoop loop;
    std::optional<bool> saved;
    QCoro::Task<> saving = saveAndStop(service, file.readAll(), QString::fromStdString(args[1]), saved, loop);
    // A QCoro task starts running at once and may already be finished here. Its quit would then
    // have come before exec, and the loop would wait for ever, so it is entered only while there
    // is no result.
    if (!saved)
        loop.exec(); // the file work runs on a worker
    if (!*saved) {
        // Goes through UTF-8 rather than qPrintable, so the Kazakh text does not depend on the
        // local 8-bit encoding.
        std::fprintf(stderr, "%s\n", service.lastError().value_or(QString()).toUtf8().constData());
        return 1;
    }
    std::printf(
        "%s\n", service.saveSuccessMessage(QStringLiteral("Сурет Downloads қалтасына сақталды")).toUtf8().constData());
    return 0;
}

const ToolCommand savePngCommand("save-png", "save-png FILE NAME",
    "Saves the PNG file into the Downloads folder as NAME.png (never over an existing file) and prints where, or "
    "why it could not.",
    {}, runSavePng);

} // namespace
