/*
 * Adds punctuation and capitals to Kazakh text and repairs misspelt words, using a small
 * convolutional network held in memory. fromGzip unpacks a bundle, checks its tensors and word
 * tables and returns a ready model, which the other methods only read. format and correctSpelling
 * both cut the text into words with wordPattern, lower-case them and hand the list to predict,
 * which runs inferFeatures over overlapping windows. format then uses the punctuation and casing
 * scores, while correctSpelling weighs the context vector together with word frequencies.
 */
#include "app/services/secretary/kazakh_transcript_model.h"

#include "app/services/zaze_to_cyrillic/zaze2kz_gunzip_io.h"
#include "app/utils/errors/format_error.h"

#include <bit>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace Qt::StringLiterals;

static_assert(std::endian::native == std::endian::little, "the model's floats are read in place");

namespace {

// Four layers of three taps with these steps reach 1 + 2 + 4 + 8 = 15 words to each side. That
// fits within the 16 words of context, so a word's scores do not depend on where predict cuts its
// windows; a larger step would need more context.
constexpr int kTextModelDilations[4] = {1, 2, 4, 8};
constexpr qsizetype kTextModelWindow = 64;
constexpr qsizetype kTextModelContext = 16;
const char *const kTextModelInvalid = "Мәтін өңдеу файлы жарамсыз.";
const char *const kTextModelIncomplete = "Мәтін өңдеу файлы толық емес.";
const char *const kTextModelVersion = "Мәтін өңдеу нұсқасы сәйкес емес.";
const char *const kTextModelWeights = "Мәтін өңдеу салмағы толық емес.";

bool isTextModelWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

// Expects at to be inside the text, and sets width to the UTF-16 units to advance. An unpaired
// surrogate is returned as it is with width 1, so loops over broken text still move forward.
char32_t textModelCodePoint(QStringView text, qsizetype at, qsizetype *width)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    *width = 1;
    return c.unicode();
}

bool isTextModelClosing(QChar c)
{
    return c == u'»' || c == u'”' || c == u'’' || c == u'"' || c == u')' || c == u']' || c == u'}';
}

bool isTextModelClosingOrSpace(QChar c)
{
    return c.isSpace() || isTextModelClosing(c);
}

// The word with its first character upper-cased.
QString textModelCapitalize(const QString &word)
{
    // A surrogate pair is taken whole, since half of one has no upper case.
    const qsizetype first = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
    return word.left(first).toUpper() + word.mid(first);
}

bool textModelHasDigit(QStringView word)
{
    for (qsizetype i = 0; i < word.size();) {
        qsizetype width = 1;
        const char32_t c = textModelCodePoint(word, i, &width);
        // Counts every Unicode number character, not just 0 to 9.
        if (QChar::isNumber(c))
            return true;
        i += width;
    }
    return false;
}

int textModelBucket(QStringView text)
{
    quint64 h = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype width = 1;
        // The remainder keeps h below 2^31, so the product fits easily in 64 bits. For "аб" (1072,
        // 1073) h becomes 1072 * 31 + 1073 = 34305 before the bucket is taken. Another formula
        // would send affixes to other rows of affix.weight than the ones their weights belong to.
        h = (h * 31 + textModelCodePoint(text, i, &width)) % (quint64(1) << 31);
        i += width;
    }
    return int(h % KazakhTranscriptModel::kBuckets);
}

// The first and last k code points of a word (the whole word when shorter), in UTF-16 lengths.
qsizetype textModelPrefixUnits(QStringView word, int k)
{
    qsizetype i = 0;
    for (int n = 0; n < k && i < word.size(); ++n) {
        qsizetype width = 1;
        textModelCodePoint(word, i, &width);
        i += width;
    }
    return i;
}

qsizetype textModelSuffixUnits(QStringView word, int k)
{
    qsizetype i = word.size();
    for (int n = 0; n < k && i > 0; ++n)
        i -= (i >= 2 && word[i - 1].isLowSurrogate() && word[i - 2].isHighSurrogate()) ? 2 : 1;
    return word.size() - i;
}

bool isTextModelKazakhLower(QStringView word)
{
    if (word.isEmpty())
        return false;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        // The range from а to я leaves out ё and the specific Kazakh letters, which are listed
        // separately. Capitals, digits, hyphens and apostrophes make the answer false.
        const bool plain = u >= u'а' && u <= u'я';
        if (!plain && !QStringView(u"әіңғүұқөһё").contains(c))
            return false;
    }
    return true;
}

const QHash<QChar, QString> &textModelSwapTable()
{
    // A value is a set of single letters to try one by one, not a replacement string: у offers
    // first ұ, then ү.
    static const QHash<QChar, QString> table {{u'а', u"ә"_s}, {u'ә', u"а"_s}, {u'о', u"ө"_s}, {u'ө', u"о"_s},
        {u'у', u"ұү"_s}, {u'ұ', u"үу"_s}, {u'ү', u"ұу"_s}, {u'к', u"қ"_s}, {u'қ', u"к"_s}, {u'г', u"ғ"_s},
        {u'ғ', u"г"_s}, {u'н', u"ң"_s}, {u'ң', u"н"_s}, {u'ы', u"і"_s}, {u'і', u"ыи"_s}, {u'и', u"і"_s}};
    return table;
}

// The tensors of the network and their sizes in floats (word.weight: a whole number of 32-float rows).
std::vector<std::pair<QString, qsizetype>> textModelShapes()
{
    constexpr qsizetype D = KazakhTranscriptModel::kDimension;
    // The 64 inputs are a 32-float word row followed by two 16-float affix means, one for prefixes
    // and one for suffixes.
    std::vector<std::pair<QString, qsizetype>> out {{u"affix.weight"_s, 2048 * 16}, {u"input.weight"_s, D * 64},
        {u"input.bias"_s, D}};
    for (int layer = 0; layer < 4; ++layer) {
        const QString n = QString::number(layer);
        out.emplace_back(u"convs."_s + n + u".weight"_s, D * D * 3);
        out.emplace_back(u"convs."_s + n + u".bias"_s, D);
        out.emplace_back(u"norms."_s + n + u".weight"_s, D);
        out.emplace_back(u"norms."_s + n + u".bias"_s, D);
    }
    // The punctuation head has one class for no mark and seven for marks; the context head is as
    // wide as a word row, so that the two can be multiplied in _contextScore.
    for (const auto &[head, size] : {std::pair {u"punctuation"_s, 8}, {u"casing"_s, 2}, {u"context"_s, 32}}) {
        out.emplace_back(head + u".weight"_s, size * D);
        out.emplace_back(head + u".bias"_s, size);
    }
    return out;
}

} // namespace

KazakhTranscriptModel KazakhTranscriptModel::fromGzip(QByteArrayView compressed)
{
    const QByteArray raw = gunzipZaze2KzBundle(compressed);
    const qint64 size = raw.size();
    if (size < 16 || std::memcmp(raw.constData(), "ZMKZTXT1", 8) != 0)
        throw FormatError(kTextModelInvalid);
    quint32 headerLength = 0;
    std::memcpy(&headerLength, raw.constData() + 8, 4);
    // The header text starts at byte 12, after 8 marker bytes and 4 length bytes. The comparison
    // is made in 64 bits, so a huge length cannot turn negative.
    if (qint64(headerLength) > size - 12)
        throw FormatError(kTextModelIncomplete);
    const char *headerStart = raw.constData() + 12;
    KazakhTranscriptModel model;
    // The two word tables go straight into the model: their hundreds of thousands of members never become
    // members of a document (most of the time of a rebuild went there).
    enum class Table { None, Vocabulary, Frequencies };
    Table pending = Table::None;
    Table table = Table::None;
    QString word;
    using Event = nlohmann::json::parse_event_t;
    const nlohmann::json::parser_callback_t readTables = [&](int depth, Event event, nlohmann::json &parsed) {
        // A key at depth 1 only announces what follows. The table opens with the next object_start
        // and closes with its object_end, so members of other objects at the same depth do not
        // land in a word table.
        if (depth == 1 && event == Event::key) {
            const std::string &key = parsed.get_ref<const std::string &>();
            pending = key == "vocabulary" ? Table::Vocabulary : key == "frequencies" ? Table::Frequencies : Table::None;
            return true;
        }
        if (depth == 1 && (event == Event::object_start || event == Event::object_end)) {
            table = event == Event::object_start ? pending : Table::None;
            return true;
        }
        if (table == Table::None || depth != 2)
            return true;
        switch (event) {
        case Event::key:
            // Kept for the value event that comes next. Returning false leaves the member out of
            // the document, so each table remains there as an empty object.
            word = QString::fromStdString(parsed.get_ref<const std::string &>());
            return false;
        case Event::value:
            if (table == Table::Vocabulary)
                model.m_vocabulary.insert(word, parsed.get<int>());
            else
                model.m_frequencies.insert(word, parsed.get<qint64>());
            return false;
        default:
            // A nested object or list inside a word table ends here, because its start event
            // arrives at depth 2 as neither a key nor a value.
            throw nlohmann::json::type_error::create(302, "a word table member is not a number", &parsed);
        }
    };
    const nlohmann::json header = nlohmann::json::parse(headerStart, headerStart + headerLength, readTables);
    if (!header.is_object())
        throw nlohmann::json::type_error::create(302, "model header is not an object", &header);
    const auto equals = [&](const char *key, const nlohmann::json &wanted) {
        // An absent key counts as a mismatch.
        const auto it = header.find(key);
        return it != header.end() && *it == wanted;
    };
    if (!equals("schemaVersion", 1) || !equals("architecture", "kazakh-word-tcn-v1") || !equals("dimension", 48))
        throw FormatError(kTextModelVersion);

    // The bytes are copied into a float vector to get the alignment that floats need; the size is
    // rounded up, so 10 bytes take 3 floats.
    auto data = std::make_shared<std::vector<float>>(size_t((size + 3) / 4));
    std::memcpy(data->data(), raw.constData(), size_t(size));
    // Tensor offsets count from the first multiple of 4 after the header: a header of 101 bytes
    // ends at 113 and gives 116. Should base pass the end of the data, size - base is negative and
    // the check below refuses every offset.
    const qint64 base = (12 + qint64(headerLength) + 3) / 4 * 4;
    for (const nlohmann::json &entry : header.at("tensors")) {
        const QString name = QString::fromStdString(entry.at("name").get<std::string>());
        const qint64 offset = entry.at("offset").get<qint64>();
        const qint64 length = entry.at("length").get<qint64>();
        // 64-bit throughout: an offset or length near the limits cannot wrap past the checks.
        if (length < 0 || length % 4 != 0 || offset < 0 || offset > size - base || length > size - base - offset)
            throw FormatError(kTextModelWeights);
        // A span of floats can start only on a multiple of 4, as the division below would
        // otherwise round down to a different place.
        if (offset % 4 != 0)
            throw std::range_error("model tensor offset is not a multiple of 4");
        model.m_tensors.insert(name, std::span<const float>(data->data() + (base + offset) / 4, size_t(length / 4)));
    }
    for (const char *key : {"vocabulary", "frequencies"}) {
        const nlohmann::json &read = header.at(key); // the members are in the model already
        if (!read.is_object())
            throw nlohmann::json::type_error::create(302, std::string(key) + " is not an object", &read);
    }
    // Thresholds are optional: without the key the model keeps the ones it was constructed with.
    if (const auto it = header.find("thresholds"); it != header.end()) {
        if (!it->is_array())
            throw nlohmann::json::type_error::create(302, "thresholds is not a list", &*it);
        model.m_thresholds.clear();
        for (const nlohmann::json &value : *it)
            model.m_thresholds.push_back(value.get<double>());
    }
    if (const auto it = header.find("properCase"); it != header.end()) {
        if (!it->is_array())
            throw nlohmann::json::type_error::create(302, "properCase is not a list", &*it);
        for (const nlohmann::json &value : *it)
            model.m_properCase.insert(QString::fromStdString(value.get<std::string>()));
    }

    // Shapes and vocabulary rows are checked here, so that the network never reads outside a tensor.
    for (const auto &[name, floats] : textModelShapes()) {
        const auto it = model.m_tensors.constFind(name);
        if (it == model.m_tensors.cend() || qsizetype(it->size()) != floats)
            throw FormatError(kTextModelWeights);
    }
    const auto words = model.m_tensors.constFind(u"word.weight"_s);
    // The table must reach at least the kUnknown row, since features falls back on it for words
    // outside the vocabulary.
    if (words == model.m_tensors.cend() || words->size() % kWordDim != 0 || words->size() / kWordDim <= kUnknown)
        throw FormatError(kTextModelWeights);
    model.m_rows = int(words->size() / kWordDim);
    for (const int row : std::as_const(model.m_vocabulary)) {
        if (row < 0 || row >= model.m_rows)
            throw FormatError(kTextModelWeights);
    }
    // The spans in m_tensors point into this buffer, so it has to live as long as they do.
    model.m_data = std::move(data);
    return model;
}

QList<KazakhTranscriptModel::WordSpan> KazakhTranscriptModel::wordPattern(QStringView text)
{
    QList<WordSpan> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype width = 1;
    // Besides answering, this sets width to that of the character just tested, and the i += width
    // steps rely on it. At the end of the text it is false without reading.
    const auto wordCharAt = [&](qsizetype at) { return at < n && isTextModelWordChar(textModelCodePoint(text, at, &width)); };
    while (i < n) {
        if (!wordCharAt(i)) {
            i += width;
            continue;
        }
        const qsizetype start = i;
        while (wordCharAt(i))
            i += width;
        // Groups of a hyphen or an apostrophe followed by more letters or digits.
        while (i + 1 < n && (text[i] == u'-' || text[i] == u'’' || text[i] == u'\'') && wordCharAt(i + 1)) {
            i += 1;
            while (wordCharAt(i))
                i += width;
        }
        out.append({start, i});
    }
    return out;
}

std::span<const float> KazakhTranscriptModel::tensor(const char *name) const
{
    const auto it = m_tensors.constFind(QString::fromLatin1(name));
    if (it == m_tensors.cend())
        throw std::out_of_range(std::string("model tensor missing: ") + name);
    return *it;
}

KazakhTranscriptModel::Features KazakhTranscriptModel::features(const QString &lowerWord) const
{
    Features f {};
    // Slot 0 holds the vocabulary row, slots 1 to 3 the prefix buckets and 4 to 6 the suffix
    // buckets. "алма" hashes а, ал, алм and а, ма, лма; in a word shorter than k the whole word is
    // hashed again.
    f[0] = m_vocabulary.value(lowerWord, kUnknown);
    for (int k = 1; k <= 3; ++k) {
        f[k] = textModelBucket(QStringView(lowerWord).left(textModelPrefixUnits(lowerWord, k)));
        f[3 + k] = textModelBucket(QStringView(lowerWord).right(textModelSuffixUnits(lowerWord, k)));
    }
    return f;
}

std::vector<KazakhTextPrediction> KazakhTranscriptModel::inferFeatures(const std::vector<Features> &window) const
{
    constexpr int D = kDimension;
    const size_t m = window.size();
    const std::span<const float> word = tensor("word.weight");
    const std::span<const float> affix = tensor("affix.weight");
    const std::span<const float> inW = tensor("input.weight");
    const std::span<const float> inB = tensor("input.bias");

    // One row of D values per word, stored one after another.
    std::vector<float> x(m * D);
    std::array<float, 64> input {};
    for (size_t t = 0; t < m; ++t) {
        const Features &f = window[t];
        const float *row = word.data() + size_t(f[0]) * kWordDim;
        for (int j = 0; j < kWordDim; ++j)
            input[size_t(j)] = row[j];
        // Side 0 averages the three prefix rows into inputs 32 to 47, side 1 the three suffix rows
        // into 48 to 63.
        for (int side = 0; side < 2; ++side) {
            for (int j = 0; j < kAffixDim; ++j) {
                double sum = 0;
                for (int k = 1; k <= 3; ++k)
                    sum += double(affix[size_t(f[size_t(side * 3 + k)]) * kAffixDim + size_t(j)]);
                input[size_t(kWordDim + side * kAffixDim + j)] = float(sum / 3);
            }
        }
        for (int j = 0; j < D; ++j) {
            double sum = double(inB[size_t(j)]);
            const float *w = inW.data() + size_t(j) * 64;
            for (int k = 0; k < 64; ++k)
                sum += double(w[k]) * double(input[size_t(k)]);
            // Negative sums become zero before the first layer, as they do again after each later
            // one.
            x[t * D + size_t(j)] = float(std::max(0.0, sum));
        }
    }

    // A layer writes here because a word still needs its neighbours' values from the previous
    // layer; writing into x would mix the two.
    std::vector<float> next(m * D);
    std::array<float, D> y {};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string n = std::to_string(layer);
        const std::span<const float> convW = tensor(("convs." + n + ".weight").c_str());
        const std::span<const float> convB = tensor(("convs." + n + ".bias").c_str());
        const std::span<const float> scale = tensor(("norms." + n + ".weight").c_str());
        const std::span<const float> shift = tensor(("norms." + n + ".bias").c_str());
        const qsizetype d = kTextModelDilations[layer];
        for (size_t t = 0; t < m; ++t) {
            for (int k = 0; k < D; ++k) {
                // The sum starts from the word's own value, so a layer adds to its input instead
                // of replacing it.
                double sum = double(x[t * D + size_t(k)]) + double(convB[size_t(k)]);
                for (int l = 0; l < 3; ++l) {
                    // With t = 10 and d = 4 the taps read words 6, 10 and 14. A tap outside the
                    // window is skipped, which equals padding with zeros.
                    const qsizetype s = qsizetype(t) + (l - 1) * d;
                    if (s < 0 || s >= qsizetype(m))
                        continue;
                    const float *src = x.data() + size_t(s) * D;
                    // Weights are ordered by output, then input, then tap, which puts two
                    // neighbouring inputs of the same tap 3 floats apart.
                    const float *w = convW.data() + size_t(k) * D * 3 + size_t(l);
                    double tap = 0;
                    for (int c = 0; c < D; ++c)
                        tap += double(src[c]) * double(w[size_t(c) * 3]);
                    sum += tap;
                }
                y[size_t(k)] = float(sum);
            }
            // Normalisation runs over the D values of one word, not over the window, so it carries
            // nothing between words. The small constant added to the variance avoids dividing by
            // zero when the values are equal.
            double mean = 0;
            for (const float v : y)
                mean += double(v);
            mean /= D;
            double variance = 0;
            for (const float v : y)
                variance += (double(v) - mean) * (double(v) - mean);
            variance /= D;
            const double r = 1 / std::sqrt(variance + 0.00001);
            for (int k = 0; k < D; ++k) {
                const double v = ((double(y[size_t(k)]) - mean) * r) * double(scale[size_t(k)]) + double(shift[size_t(k)]);
                next[t * D + size_t(k)] = float(std::max(0.0, v));
            }
        }
        // The result becomes the input of the next layer, and the old buffer is reused for its
        // output.
        x.swap(next);
    }

    std::vector<KazakhTextPrediction> out(m);
    const auto head = [&](const char *name, size_t size, size_t t, double *target) {
        const std::span<const float> w = tensor((std::string(name) + ".weight").c_str());
        const std::span<const float> b = tensor((std::string(name) + ".bias").c_str());
        for (size_t o = 0; o < size; ++o) {
            double sum = double(b[o]);
            for (int c = 0; c < D; ++c)
                sum += double(w[o * D + size_t(c)]) * double(x[t * D + size_t(c)]);
            // These are raw scores; callers apply softmax where they need probabilities.
            target[o] = sum;
        }
    };
    for (size_t t = 0; t < m; ++t) {
        head("punctuation", 8, t, out[t].punctuation.data());
        head("casing", 2, t, out[t].casing.data());
        head("context", 32, t, out[t].context.data());
    }
    return out;
}

std::vector<KazakhTextPrediction> KazakhTranscriptModel::predict(const QStringList &lowerWords) const
{
    std::vector<KazakhTextPrediction> out;
    const qsizetype n = lowerWords.size();
    out.reserve(size_t(n));
    // Each round keeps 64 words at most and drops the context. For 100 words the first window
    // covers 0 to 79 and keeps 0 to 63; the second covers 48 to 99 and keeps 64 to 99, starting at
    // its index 16.
    for (qsizetype i = 0; i < n; i += kTextModelWindow) {
        const qsizetype lo = std::max<qsizetype>(0, i - kTextModelContext);
        const qsizetype hi = std::min(n, i + kTextModelWindow + kTextModelContext);
        std::vector<Features> window;
        window.reserve(size_t(hi - lo));
        for (qsizetype w = lo; w < hi; ++w)
            window.push_back(features(lowerWords[w]));
        const std::vector<KazakhTextPrediction> answered = inferFeatures(window);
        const qsizetype end = std::min(i + kTextModelWindow, n);
        out.insert(out.end(), answered.begin() + (i - lo), answered.begin() + (end - lo));
    }
    return out;
}

QString KazakhTranscriptModel::format(const QString &text, bool endAddedByEditor) const
{
    // Lines are handled separately: a new line starts with a capital, and its scores take no
    // account of words on other lines.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = formatLine(line, endAddedByEditor);
    return lines.join(u'\n');
}

QString KazakhTranscriptModel::formatLine(const QString &line, bool endAddedByEditor) const
{
    const QList<WordSpan> words = wordPattern(line);
    if (words.isEmpty())
        return line;
    QStringList lower;
    lower.reserve(words.size());
    for (const WordSpan &w : words)
        lower.append(line.mid(w.start, w.end - w.start).toLower());
    const std::vector<KazakhTextPrediction> predictions = predict(lower);

    QString out = line.left(words.first().start);
    bool capitalNext = true;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const KazakhTextPrediction &p = predictions[size_t(i)];
        QString word = line.mid(words[i].start, words[i].end - words[i].start);
        const qsizetype gapEnd = i + 1 < words.size() ? words[i + 1].start : line.size();
        QString gap = line.mid(words[i].end, gapEnd - words[i].end);

        // The second casing class stands for a capital and must be nearly certain, while the start
        // of a sentence or a listed word is enough by itself.
        const bool capital = capitalNext || m_properCase.contains(lower[i])
            || KazakhTextPrediction::_softmax(p.casing)[1] > 0.9;
        // A word that already has a capital differs from its lower-case form and is left as
        // written.
        if (capital && word == lower[i])
            word = textModelCapitalize(word);
        out += word;

        const std::array<double, 8> probabilities = KazakhTextPrediction::_softmax(p.punctuation);
        size_t chosen = 0;
        // The strict comparison lets the lower class win a tie.
        for (size_t c = 1; c < probabilities.size(); ++c) {
            if (probabilities[c] > probabilities[chosen])
                chosen = c;
        }
        QString mark;
        // Class 0 means no mark; a winning class must also reach its own threshold.
        if (chosen != 0 && probabilities[chosen] >= m_thresholds.at(chosen)) {
            static const QString marks[8] = {{}, u"."_s, u","_s, u"?"_s, u"!"_s, u":"_s, u";"_s, u" —"_s};
            mark = marks[chosen];
        }
        // A full stop that the editor put at the end gives way to a predicted question mark, so
        // "келдің ба." becomes "келдің ба?". Only closing marks and spaces may follow the stop,
        // and startsWith makes the step past the first character valid.
        if (endAddedByEditor && i + 1 == words.size() && mark == u"?" && gap.startsWith(u'.')
            && std::all_of(gap.cbegin() + 1, gap.cend(), isTextModelClosingOrSpace)) {
            gap.remove(0, 1);
        }
        // Punctuation already in the gap wins over the prediction, and a word with a digit gets no
        // mark. A gap of spaces and closing marks, or an empty one, lets the mark stand.
        if (!std::all_of(gap.cbegin(), gap.cend(), isTextModelClosingOrSpace) || textModelHasDigit(word))
            mark.clear();
        // The mark comes directly after the word, so it lands inside a closing quote.
        const QString written = mark + gap;
        out += written;
        capitalNext = false;
        // Both the new mark and the original gap are searched, so sentence ends that were already
        // in the text also raise the next capital.
        for (const QChar c : written) {
            if (c == u'.' || c == u'!' || c == u'?' || c == u'؟' || c == u'…') {
                capitalNext = true;
                break;
            }
        }
    }
    return out;
}

QString KazakhTranscriptModel::_alternatives(const QString &lowerWord, qsizetype position)
{
    const QChar letter = lowerWord[position];
    // Near the end of a word н and ң are not exchanged: in "баланың" the н at index 4 and the ң at
    // index 6 both stay. Letters without an entry in the table also give an empty string.
    if (position >= lowerWord.size() - 3 && (letter == u'н' || letter == u'ң'))
        return {};
    return textModelSwapTable().value(letter);
}

double KazakhTranscriptModel::_contextScore(const std::array<double, 32> &context, const QString &candidate) const
{
    const auto it = m_vocabulary.constFind(candidate);
    if (it == m_vocabulary.cend())
        return -std::numeric_limits<double>::infinity();
    const std::span<const float> row = tensor("word.weight").subspan(size_t(*it) * kWordDim, kWordDim);
    double sum = 0;
    for (int i = 0; i < kWordDim; ++i)
        sum += context[size_t(i)] * double(row[size_t(i)]);
    // The dot product is divided by the square root of the row width. A word without a row gets
    // minus infinity above and cannot win.
    return sum / std::sqrt(double(kWordDim));
}

QString KazakhTranscriptModel::_pick(std::vector<Scored> scored)
{
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    // The best score must reach 1.0 and lead the second by 0.8: 2.1 against 1.5 gives nothing,
    // while 1.2 alone is accepted. An empty result tells _spelling to keep the word.
    if (scored.empty() || scored[0].score < 1.0 || (scored.size() >= 2 && scored[0].score - scored[1].score < 0.8))
        return {};
    return scored[0].word;
}

QString KazakhTranscriptModel::_spelling(const QString &word, const KazakhTextPrediction &prediction) const
{
    const QString lower = word.toLower();
    const qsizetype n = lower.size();
    // Only words of 4 to 22 letters, wholly lower-case Kazakh and absent from the frequency table,
    // are candidates for repair; a word with even one recorded use stays.
    if (n < 4 || n > 22 || !isTextModelKazakhLower(lower) || m_frequencies.value(lower, 0) >= 1 || word != lower)
        return word;

    std::vector<std::pair<QString, int>> candidates;
    const auto add = [&](const QString &candidate, int distance) {
        // Replacements must be common, with a count of at least 20, and have a row to score. This
        // also keeps the original word from returning as its own candidate after two swaps.
        if (m_frequencies.value(candidate, 0) < 20 || !m_vocabulary.contains(candidate))
            return;
        // Two swaps made in either order give the same word. Listed twice, it would tie with
        // itself and fail the lead that _pick demands.
        for (auto &entry : candidates) {
            if (entry.first == candidate) {
                entry.second = distance;
                return;
            }
        }
        candidates.emplace_back(candidate, distance);
    };
    QStringList remembered;
    for (qsizetype p = 0; p < n; ++p) {
        for (const QChar letter : _alternatives(lower, p)) {
            QString candidate = lower;
            candidate[p] = letter;
            add(candidate, 1);
            // One-swap forms are kept even when they are not words, as starting points for a
            // second swap; shorter words get only one.
            if (n >= 7)
                remembered.append(candidate);
        }
    }
    // Two swaps are tried only when no single swap gave an acceptable word.
    if (candidates.empty()) {
        for (const QString &v : std::as_const(remembered)) {
            for (qsizetype q = 0; q < n; ++q) {
                for (const QChar letter : _alternatives(v, q)) {
                    QString candidate = v;
                    candidate[q] = letter;
                    add(candidate, 2);
                }
            }
        }
    }
    std::vector<Scored> scored;
    scored.reserve(candidates.size());
    for (const auto &[candidate, distance] : candidates) {
        // With a count of 20 the frequency adds about 0.9 and one swap takes 1.2, so the context
        // must give about 1.3 to reach the 1.0 that _pick asks for. A second swap costs another
        // 1.2.
        scored.push_back({candidate,
            _contextScore(prediction.context, candidate) + 0.3 * std::log(double(m_frequencies.value(candidate)))
                - 1.2 * distance});
    }
    const QString best = _pick(std::move(scored));
    return best.isEmpty() ? word : best;
}

QString KazakhTranscriptModel::correctSpelling(const QString &text) const
{
    const QList<WordSpan> words = wordPattern(text);
    if (words.isEmpty())
        return text;
    QStringList lower;
    lower.reserve(words.size());
    for (const WordSpan &w : words)
        lower.append(text.mid(w.start, w.end - w.start).toLower());
    const std::vector<KazakhTextPrediction> predictions = predict(lower);
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        out += QStringView(text).mid(at, words[i].start - at);
        // Scores come from the text as it was given, so a repair does not influence its
        // neighbours. Swaps replace one letter by one letter, and the text keeps its length.
        out += _spelling(text.mid(words[i].start, words[i].end - words[i].start), predictions[size_t(i)]);
        at = words[i].end;
    }
    // Whatever follows the last word is copied unchanged, like the gaps before it.
    out += QStringView(text).mid(at);
    return out;
}
