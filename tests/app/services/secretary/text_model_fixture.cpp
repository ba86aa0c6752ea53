/*
 * Builds a text model file in memory: an eight-byte mark, a four-byte header length, a JSON
 * header, zero padding, then the raw floats of the tensors. The order of the shapes matters twice,
 * because the values are drawn from one running generator state and the bytes are laid out in that
 * same order. Values not given by hand therefore depend on the seed, the scale and the row count
 * alone.
 */
#include "tests/app/services/secretary/text_model_fixture.h"

#include "app/utils/files/gzip_writer.h"

#include <cstring>

namespace {

quint64 splitmix(quint64 &state)
{
    quint64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

std::vector<std::pair<std::string, size_t>> TextModelFixture::shapes(int rows)
{
    std::vector<std::pair<std::string, size_t>> out {
        {"word.weight", size_t(rows) * 32}, {"affix.weight", 2048 * 16}, {"input.weight", 48 * 64}, {"input.bias", 48}};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string n = std::to_string(layer);
        out.emplace_back("convs." + n + ".weight", 48 * 48 * 3);
        out.emplace_back("convs." + n + ".bias", 48);
        out.emplace_back("norms." + n + ".weight", 48);
        out.emplace_back("norms." + n + ".bias", 48);
    }
    for (const auto &[head, size] : {std::pair {"punctuation", 8}, {"casing", 2}, {"context", 32}}) {
        out.emplace_back(std::string(head) + ".weight", size_t(size) * 48);
        out.emplace_back(std::string(head) + ".bias", size_t(size));
    }
    return out;
}

QByteArray TextModelFixture::raw() const
{
    // With rows at 0, three words give 5 rows, so "word.weight" holds 5 * 32 = 160 floats.
    const int rowCount = rows > 0 ? rows : int(words.size()) + 2;
    ordered_json header = {{"schemaVersion", 1}, {"architecture", "kazakh-word-tcn-v1"}, {"dimension", 48}};
    ordered_json entries = ordered_json::array();
    ordered_json vocabulary = {{"<pad>", 0}, {"<unk>", 1}};
    for (qsizetype i = 0; i < words.size(); ++i)
        vocabulary[words[i].toStdString()] = i + 2;
    QByteArray data;
    quint64 state = seed;
    for (const auto &[name, size] : shapes(rowCount)) {
        std::vector<float> values(size);
        for (float &v : values)
            v = float((double(splitmix(state) >> 11) * 0x1.0p-53 - 0.5) * scale);
        // The draws above are made even for a tensor replaced here, so replacing one leaves the
        // values of the later ones unchanged.
        if (const auto given = tensors.find(name); given != tensors.end())
            values = given->second;
        // Offsets count from the start of the float block, not of the file, so they stay right
        // whatever the header's length.
        entries.push_back({{"name", name}, {"offset", data.size()}, {"length", values.size() * 4}});
        data.append(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * 4));
    }
    header["tensors"] = entries;
    header["vocabulary"] = vocabulary;
    header["frequencies"] = frequencies;
    if (editHeader)
        editHeader(header);
    const std::string text = header.dump();
    QByteArray out("ZMKZTXT1");
    const quint32 length = quint32(text.size());
    out.append(reinterpret_cast<const char *>(&length), 4);
    out.append(text.data(), qsizetype(text.size()));
    // The stored length leaves this padding out. A header of 101 bytes ends at 8 + 4 + 101 = 113,
    // and three zeros bring the floats to 116.
    while (out.size() % 4 != 0)
        out.append('\0');
    return out + data;
}

QByteArray TextModelFixture::gzip() const
{
    return gzipCompress(raw());
}
