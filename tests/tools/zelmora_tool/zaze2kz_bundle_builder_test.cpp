/*
 * Tests the path from trained weights to a loadable model bundle: an .npz archive of tensors and a
 * JSON description go through readNpz and buildZaze2KzBundleContents, then writeZaze2KzBundle and
 * the app's own reader. The helpers build both inputs from one seeded random bundle, so the loaded
 * model can be compared with the values it started from. Further tests break one input at a time
 * and check the exact error text, or pass malformed .npy data to the parser.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_bundle_reader.h"
#include "tools/zelmora_tool/npz_reader.h"
#include "tools/zelmora_tool/zaze2kz_bundle_builder.h"
#include "tools/zelmora_tool/zaze2kz_bundle_writer.h"
#include "tools/zelmora_tool/zaze2kz_random_bundle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
using Json = nlohmann::ordered_json;

// A .npy file as numpy writes it (version 1, header padded to a multiple of 64).
QByteArray npy(const std::vector<size_t> &shape, const std::vector<float> &values, const char *descr = "<f4")
{
    // The shape must read as a Python tuple: {8, 8, 5} gives "8, 8, 5", a single dimension keeps
    // its comma as in "8,", and no dimensions give an empty pair of brackets.
    std::string dims;
    for (size_t d : shape)
        dims += std::to_string(d) + ", ";
    if (shape.size() > 1)
        dims.resize(dims.size() - 2);
    else if (shape.size() == 1)
        dims.resize(dims.size() - 1);
    std::string header = "{'descr': '" + std::string(descr) + "', 'fortran_order': False, 'shape': (" + dims + "), }";
    // Ten bytes precede the header and a line break closes it. With 60 characters, 70 % 64 is 6,
    // so 57 spaces and the break bring the total to 128; with 53 no space is needed and the total
    // is 64.
    header.append(63 - (10 + header.size()) % 64, ' ');
    header += '\n';
    // The length is given because the version ends in a zero byte, which would otherwise cut the
    // string short.
    QByteArray bytes("\x93NUMPY\x01\x00", 8);
    // The header length is two bytes, low byte first.
    bytes.append(char(header.size() & 0xFF));
    bytes.append(char(header.size() >> 8));
    bytes.append(header.data(), qsizetype(header.size()));
    // Types other than <f2 and <f8 are written as 4-byte floats, whatever the header claims. That
    // is enough for the tests that pass "<i4" or ">f4", as the parser has to refuse those by their
    // type name.
    for (float v : values) {
        if (std::string(descr) == "<f2") {
            const uint16_t h = encodeFp16(v);
            bytes.append(char(h & 0xFF));
            bytes.append(char(h >> 8));
        } else if (std::string(descr) == "<f8") {
            const double d = v;
            bytes.append(reinterpret_cast<const char *>(&d), 8);
        } else {
            bytes.append(reinterpret_cast<const char *>(&v), 4);
        }
    }
    return bytes;
}

// Returns nothing because the ASSERT macros need a void function; a failure here ends this helper
// but not the test that called it.
void writeNpz(const QString &path, const std::map<std::string, QByteArray> &members)
{
    int error = 0;
    zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto &[name, bytes] : members) {
        // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees
        // it, so the map must stay alive until zip_close has written the archive.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(archive, (name + ".npy").c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0); // reads the buffers, which outlive this call
}

// The tensors of a random bundle under their state-dict names, the embedding as float16 and one bias as float64.
std::map<std::string, QByteArray> stateDict(const Zaze2KzBundleContents &c)
{
    // Sizes are taken from the bundle itself, so each shape agrees with its number of values for
    // whichever bundle shape is passed.
    const size_t A = c.inputAlphabet.size(), B = c.outputAlphabet.size(), C = c.embeddingDim, D = c.channelCount,
                 E = c.kernelSize, G = c.headDim;
    std::map<std::string, QByteArray> members {
        {"embedding", npy({A, C}, c.embedding, "<f2")},
        {"input_conv.weight", npy({D, C, E}, c.inputConvWeights)},
        {"input_conv.bias", npy({D}, c.inputConvBias, "<f8")},
        {"input_proj.weight", npy({D, C}, c.inputProjWeights)},
        {"input_proj.bias", npy({D}, c.inputProjBias)},
        {"input_norm.weight", npy({D}, c.inputNormGamma)},
        {"input_norm.bias", npy({D}, c.inputNormBeta)},
        {"head_hidden.weight", npy({2 * G, D}, c.headHiddenWeights)},
        {"head_hidden.bias", npy({2 * G}, c.headHiddenBias)},
        {"head_output.weight", npy({B, G}, c.headOutputWeights)},
        {"head_output.bias", npy({B}, c.headOutputBias)},
    };
    // Layer tensors are numbered from 0, as in "layers.1.conv.weight", the name that the
    // wrong-shape case replaces.
    for (size_t l = 0; l < c.layers.size(); ++l) {
        const std::string prefix = "layers." + std::to_string(l) + ".";
        members[prefix + "conv.weight"] = npy({D, D, E}, c.layers[l].convWeights);
        members[prefix + "conv.bias"] = npy({D}, c.layers[l].convBias);
        members[prefix + "norm.weight"] = npy({D}, c.layers[l].normGamma);
        members[prefix + "norm.bias"] = npy({D}, c.layers[l].normBeta);
    }
    return members;
}

// Lists words, skeletons and bigrams out of order on purpose, so a builder that kept the order of
// the input would fail the checks on the loaded model. The first skeleton key has its top bit set,
// which tells unsigned sorting from signed.
Json modelJson(const Zaze2KzBundleContents &c)
{
    return Json {{"inputAlphabet", QString::fromStdU16String(c.inputAlphabet).toStdString()},
        {"outputAlphabet", QString::fromStdU16String(c.outputAlphabet).toStdString()}, {"dilations", c.dilations},
        {"words",
            Json::array({{{"text", "қала"}, {"casing", 0}, {"frequency", 90}},
                {{"text", "алма"}, {"casing", 0}, {"frequency", 120}},
                {{"text", "алматы"}, {"casing", 1}, {"frequency", 200}},
                {{"text", "ал"}, {"casing", 0}, {"frequency", 250}}})},
        {"skeletons",
            Json::array({{{"key", "0xffffffff00000001"}, {"words", {"қала"}}},
                {{"key", "0x0000000100000002"}, {"words", {"алматы", "алма"}}}})},
        {"bigrams", Json::array({{"алматы", "қала", 18}, {"ал", "алма", 4}})},
        {"capitaliseAfter", Json::array({{"қала", "алматы"}})}, {"capitaliseBefore", Json::array()}};
}
} // namespace

TEST(Zaze2KzBundleBuilder, BuildsALoadableBundleFromAnNpzAndJson)
{
    const Zaze2KzBundleContents random = randomZaze2KzBundle(Zaze2KzBundleShape(), 17);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("weights.npz"));
    writeNpz(path, stateDict(random));

    const Zaze2KzBundleContents built = buildZaze2KzBundleContents(readNpz(path.toStdString()), modelJson(random));
    const Zaze2KzModel m = Zaze2KzBundleReader::readModel(writeZaze2KzBundle(built));

    // Equality holds only if each random value is exactly representable as float16, as the archive
    // stores no more than that.
    EXPECT_EQ(m.embedding, random.embedding); // float16 in the archive
    EXPECT_EQ(m.inputConvBias, random.inputConvBias); // float64 in the archive
    EXPECT_EQ(m.layerNormGamma[1], random.layers[1].normGamma);
    EXPECT_EQ(m.headOutputBias, random.headOutputBias);
    EXPECT_EQ(m.dilations, random.dilations);

    // Words sorted by their UTF-8 bytes, a prefix first: ал 0, алма 1, алматы 2, қала 3.
    EXPECT_EQ(m.lexiconFrequencyClass, (std::vector<uint8_t> {250, 120, 200, 90}));
    EXPECT_EQ(m.lexiconCasingClass, (std::vector<uint8_t> {0, 0, 1, 0}));
    // Keys sort as unsigned 64-bit numbers, so 0x0000000100000002 comes before 0xffffffff00000001;
    // these are their upper 32 bits.
    EXPECT_EQ(m.skeletonKeyHigh, (std::vector<uint32_t> {1, 0xFFFFFFFF}));
    // Postings follow the sorted keys but keep each key's own word order: алматы 2 and алма 1 for
    // the first key, then қала 3.
    EXPECT_EQ(m.skeletonPostings, (std::vector<int32_t> {2, 1, 3}));
    // A pair is packed as the first word's index shifted left by 20 bits plus the second's: (ал,
    // алма) is 1 and (алматы, қала) is 2097155, so the pair listed last comes first.
    EXPECT_EQ(m.bigramKeys, (std::vector<int64_t> {(0 << 20) | 1, (2 << 20) | 3}));
    // Strengths are reordered along with their keys: 4 belongs to (ал, алма), 18 to (алматы,
    // қала).
    EXPECT_EQ(m.bigramStrength, (std::vector<uint8_t> {4, 18}));
    EXPECT_EQ(m.capitaliseAfterPairs, (std::vector<int64_t> {(3 << 20) | 2}));
    EXPECT_TRUE(m.capitaliseBeforePairs.empty());
}

TEST(Zaze2KzBundleBuilder, NamesWhatIsWrongWithTheInputs)
{
    const Zaze2KzBundleContents random = randomZaze2KzBundle(Zaze2KzBundleShape(), 17);
    std::map<std::string, QByteArray> wrongShape = stateDict(random);
    // 8 x 8 x 4 is 256 values, so the array is valid in itself and just its last dimension
    // disagrees with the kernel size of 5.
    wrongShape["layers.1.conv.weight"] = npy({8, 8, 4}, std::vector<float>(256));
    std::map<std::string, QByteArray> missing = stateDict(random);
    missing.erase("head_hidden.bias");
    Json unknownWord = modelJson(random);
    unknownWord["bigrams"].push_back({"алма", "алмұрт", 3});
    Json badKey = modelJson(random);
    badKey["skeletons"][0]["key"] = "12345";
    Json twice = modelJson(random);
    // The word is already in the list with another frequency; a second entry must be refused
    // rather than merged or ignored.
    twice["words"].push_back({{"text", "ал"}, {"casing", 0}, {"frequency", 1}});
    const struct {
        const char *name;
        std::map<std::string, QByteArray> tensors;
        Json model;
        std::string message;
    } rows[] = {
        {"wrongShape", wrongShape, modelJson(random),
            "tensor layers.1.conv.weight has shape [8,8,4], expected [8,8,5]"},
        {"missingTensor", missing, modelJson(random), "tensor head_hidden.bias is missing"},
        {"unknownWord", stateDict(random), unknownWord, "not a lexicon word: \"алмұрт\""},
        {"badKey", stateDict(random), badKey, "a skeleton key must be a string of 16 hex digits after 0x: 12345"},
        {"wordTwice", stateDict(random), twice, "word listed twice: ал"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("weights.npz"));
        writeNpz(path, row.tensors);
        try {
            // Both the reading and the building sit inside the try, so either may raise the
            // expected error; the message must match in full, including the tensor or word it
            // names.
            buildZaze2KzBundleContents(readNpz(path.toStdString()), row.model);
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
}

TEST(NpzReader, RefusesWhatItCannotRead)
{
    // The last row declares four values but carries three, 12 bytes where 16 are due. The integer
    // and big-endian rows are well formed apart from a type the reader does not take.
    const struct {
        const char *name;
        QByteArray bytes;
    } rows[] = {{"notNpy", "hello world"}, {"integers", npy({2}, {1, 2}, "<i4")}, {"bigEndian", npy({1}, {1}, ">f4")},
        {"shortData", npy({4}, {1, 2, 3})}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(parseNpy(row.bytes, row.name), std::runtime_error);
    }
    // An empty shape means one value and not none, since a product over no dimensions is 1.
    const NpyArray scalar = parseNpy(npy({}, {2.5f}), "scalar");
    EXPECT_TRUE(scalar.shape.empty());
    EXPECT_EQ(scalar.values, std::vector<float> {2.5f});
}
