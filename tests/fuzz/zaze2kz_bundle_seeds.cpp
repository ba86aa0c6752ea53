// Writes a few small valid bundles as the bundle fuzzer's starting corpus.
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: zaze2kz_bundle_seeds DIR\n", stderr);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The first shape keeps the defaults. The others each change a few dimensions, among them an
    // empty list of dilations.
    Zaze2KzBundleShape shapes[4];
    shapes[1].kernelSize = 3;
    shapes[1].dilations = {1};
    shapes[2].dilations = {};
    shapes[2].headDim = 4;
    shapes[3].embeddingDim = 2;
    shapes[3].channelCount = 16;
    shapes[3].dilations = {2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        Zaze2KzBundleContents c = randomZaze2KzBundle(shapes[i], uint32_t(i + 1));
        c.words = {{"ал", 0, 100}, {"алма", 3, 150}, {"қ", 1, 20}};
        c.skeletons = {{17, {0, 1}}, {99, {2}}};
        c.bigrams = {{packZaze2KzPairKey(0, 1), 12}};
        c.capitaliseAfterPairs = {packZaze2KzPairKey(1, 2), packZaze2KzPairKey(2, 0)};
        c.capitaliseBeforePairs = {packZaze2KzPairKey(0, 2)};
        const QByteArray bundle = writeZaze2KzBundle(c);
        QFile file(dir + QStringLiteral("/seed-%1.r6tc").arg(i));
        // The first failure ends the run with status 1, and files already written stay.
        if (!file.open(QIODevice::WriteOnly) || file.write(bundle) < 0)
            return 1;
        // Only the first 600 bytes of the bundle are packed, or all of it if it is shorter. The
        // gzip stream is complete even where the bundle inside is cut, so this seed serves the
        // decompression rather than the model reader.
        QFile packed(dir + QStringLiteral("/seed-%1.r6tc.gz").arg(i)); // for the gzip decoder
        if (!packed.open(QIODevice::WriteOnly) || packed.write(gzipZaze2KzBundle(bundle.left(600))) < 0)
            return 1;
    }
    return 0;
}
