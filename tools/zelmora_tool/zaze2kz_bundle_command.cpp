// zelmora-tool zaze2kz-bundle: builds the Zaze-to-Cyrillic model bundle from trained weights and lexicon data.
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "tool_command.h"
#include "tools/zelmora_tool/npz_reader.h"
#include "tools/zelmora_tool/zaze2kz_bundle_builder.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <exception>

namespace {
// Exit status 2 means a wrong number of arguments and 1 a failure reported by the handler at the
// end. The bundle is built and loaded before the output is opened, so bad input leaves an existing
// OUT as it was.
int runZaze2kzBundle(const std::vector<std::string> &args)
{
    if (args.size() != 3) {
        std::fputs(
            "usage: zelmora-tool zaze2kz-bundle WEIGHTS.npz MODEL.json OUT (OUT ending in .gz is gzipped)\n", stderr);
        return 2;
    }
    try {
        QFile modelFile(QString::fromStdString(args[1]));
        if (!modelFile.open(QIODevice::ReadOnly))
            throw std::runtime_error(args[1] + ": cannot open");
        const auto model = nlohmann::ordered_json::parse(modelFile.readAll().toStdString());
        const Zaze2KzBundleContents contents = buildZaze2KzBundleContents(readNpz(args[0]), model);
        const QByteArray bundle = writeZaze2KzBundle(contents);
        // The engine must accept what is shipped: load it once before writing.
        const std::unique_ptr<Zaze2KzCtcEngine> engine = Zaze2KzCtcEngine::fromRawBytes(bundle);

        const QString out = QString::fromStdString(args[2]);
        QSaveFile file(out);
        // The suffix test is case-sensitive, so a name ending in ".GZ" gets the raw bundle. The
        // engine above was given the uncompressed bytes in both cases.
        const QByteArray bytes = out.endsWith(u".gz") ? gzipZaze2KzBundle(bundle) : bundle;
        // QSaveFile writes to a temporary file and replaces the target only in commit(). A short
        // write stops the chain before that, and the destructor then discards the temporary file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(args[2] + ": cannot write");
        // The figures come from the model the engine loaded, not from the contents handed to the
        // writer, so they show what a reader gets; the byte count is the size written, after any
        // gzip.
        const Zaze2KzModel &m = engine->model();
        std::printf("%s: %lld bytes; A=%d B=%d C=%d D=%d E=%d F=%d G=%d; %d words, %zu skeletons, %zu bigrams\n",
            args[2].c_str(), static_cast<long long>(bytes.size()), m.inputSymbolCount, m.outputSymbolCount,
            m.embeddingDim, m.channelCount, m.kernelSize, m.layerCount, m.headDim, m.lexiconWordCount,
            m.skeletonKeyLow.size(), m.bigramKeys.size());
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zaze2kz-bundle: %s\n", error.what());
        return 1;
    }
}

const ToolCommand zaze2kzBundleCommand("zaze2kz-bundle", "zaze2kz-bundle WEIGHTS.npz MODEL.json OUT[.gz]",
    "Builds the Zaze-to-Cyrillic model bundle from trained weights and lexicon data; OUT ending in .gz is gzipped.", {},
    runZaze2kzBundle);
} // namespace
