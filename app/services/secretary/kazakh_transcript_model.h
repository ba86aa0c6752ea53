#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One word's outputs of the text model, in double precision.
struct KazakhTextPrediction {
    std::array<double, 8> punctuation {};
    std::array<double, 2> casing {};
    std::array<double, 32> context {};

    template<size_t N>
    static std::array<double, N> _softmax(const std::array<double, N> &scores)
    {
        double top = scores[0];
        for (const double s : scores)
            top = std::max(top, s);
        std::array<double, N> out {};
        double sum = 0;
        for (size_t i = 0; i < N; ++i)
            sum += out[i] = std::exp(scores[i] - top);
        for (double &p : out)
            p /= sum;
        return out;
    }
};

// A small word-level network over a Kazakh transcript: for every word the mark that follows it, whether it starts
// with a capital, and a context vector for the spelling correction. Built from the gzip-compressed "ZMKZTXT1"
// file; the weights are views into one aligned copy of the decompressed bytes. Immutable once built.
class KazakhTranscriptModel {
public:
    static constexpr int kDimension = 48;
    static constexpr int kWordDim = 32;
    static constexpr int kAffixDim = 16;
    static constexpr int kBuckets = 2048;
    static constexpr int kUnknown = 1;
    using Features = std::array<int, 7>;

    // A word of the text: its place in UTF-16 units.
    struct WordSpan {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // Throws FormatError with a Kazakh message for a file that is not one, is cut short, is of another version or
    // whose weights do not fit the data or the network; the JSON reader's errors for a header that is not JSON
    // or has mistyped members.
    static KazakhTranscriptModel fromGzip(QByteArrayView compressed);

    // The matches of [\p{L}\p{N}]+(?:[-’'][\p{L}\p{N}]+)* in order.
    static QList<WordSpan> wordPattern(QStringView text);

    Features features(const QString &lowerWord) const;
    std::vector<KazakhTextPrediction> predict(const QStringList &lowerWords) const;
    std::vector<KazakhTextPrediction> inferFeatures(const std::vector<Features> &window) const;

    // Punctuation and capitals, line by line.
    QString format(const QString &text, bool endAddedByEditor) const;
    // Misspelt words replaced by a clear winner among their letter-swap neighbours; all else kept.
    QString correctSpelling(const QString &text) const;

    const QHash<QString, int> &vocabulary() const { return m_vocabulary; }
    const QHash<QString, qint64> &frequencies() const { return m_frequencies; }
    const std::vector<double> &thresholds() const { return m_thresholds; }
    const QSet<QString> &properCase() const { return m_properCase; }

    // The replacement letters for the letter of `lowerWord` at `position` (UTF-16 index); empty for none.
    static QString _alternatives(const QString &lowerWord, qsizetype position);
    double _contextScore(const std::array<double, 32> &context, const QString &candidate) const;
    QString _spelling(const QString &word, const KazakhTextPrediction &prediction) const;

    // The pick among scored candidates: the best when it reaches 1.0 and leads the next by 0.8 or more.
    struct Scored {
        QString word;
        double score = 0;
    };
    static QString _pick(std::vector<Scored> scored);

private:
    KazakhTranscriptModel() = default;

    std::span<const float> tensor(const char *name) const;
    QString formatLine(const QString &line, bool endAddedByEditor) const;

    // The decompressed file as floats (4-byte aligned); views point into it.
    std::shared_ptr<const std::vector<float>> m_data;
    QHash<QString, std::span<const float>> m_tensors;
    QHash<QString, int> m_vocabulary;
    QHash<QString, qint64> m_frequencies;
    std::vector<double> m_thresholds {0, 0.55, 0.6, 0.7, 0.8, 0.8, 0.85, 0.9};
    QSet<QString> m_properCase;
    int m_rows = 0;
};
