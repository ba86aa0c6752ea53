// zelmora-tool models [--support DIR]: the pointer records of both speech model folders and their rejected
// digests, as the files hold them, to see which model is active, staged and previous without starting the program.
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "engine/application_paths.h"
#include "tool_command.h"

#include <QDir>
#include <QFile>
#include <iostream>

namespace {

// The file's trimmed text, "(none)" when it is missing.
std::string recordText(const QDir &folder, const char *name)
{
    QFile file(folder.filePath(QString::fromLatin1(name)));
    if (!file.exists())
        return "(none)";
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.read(1 << 20).trimmed().toStdString();
}

void printFolder(const QString &support, const char *folderName)
{
    const QDir folder(QDir(support).filePath(QString::fromLatin1(folderName)));
    std::cout << folderName << ": " << folder.absolutePath().toStdString() << (folder.exists() ? "" : " (missing)")
              << '\n';
    for (const char *name : {"active.json", "pending.json", "previous.json", "catalog-revision", "rejected-sha256"})
        std::cout << "  " << name << ": " << recordText(folder, name) << '\n';
}

const ToolCommand modelsCommand("models", "models [--support DIR]",
    "Prints the pointer records, catalogue revision and rejected digest of both speech model folders.",
    {{"--support DIR", "the application-support folder (the program's own unless given)"}},
    [](const std::vector<std::string> &args) {
        QString support;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--support" && i + 1 < args.size()) {
                support = QString::fromStdString(args[++i]);
            } else {
                std::cerr << "usage: zelmora-tool models [--support DIR]\n";
                return 2;
            }
        }
        if (support.isEmpty())
            support = ApplicationPaths::supportDirectory();
        if (support.isEmpty()) {
            std::cerr << "models: no application-support folder\n";
            return 1;
        }
        printFolder(support, NativeAiSecretaryModelStorage::kFolderName);
        printFolder(support, ZelmoraTtsModelStorage::kFolderName);
        return 0;
    });

} // namespace
