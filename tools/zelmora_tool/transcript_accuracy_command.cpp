// zelmora-tool transcript-accuracy: how well transcript formatting restores punctuated text. Each line of the file
// is turned into what a recogniser gives (lower case, no marks, a few letters swapped for their plain or Kazakh
// pair, seeded), then formatted by the rule-based editor alone (the baseline) and by the whole pipeline. Printed:
// F1 of each mark and over all marks, F1 of capitals, swapped words repaired, correct words changed per 1,000 and
// the pipeline's words per second.
#include "app/services/secretary/ai_transcript_finalizer.h"
#include "app/services/secretary/kazakh_transcript_model.h"
#include "app/services/secretary/offline_transcript_editor.h"
#include "app/utils/json/json.h"
#include "tool_command.h"
#include "tools/zelmora_tool/transcript_text_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The chance that a word is picked for a swap. The share really swapped is lower, as swapped()
// leaves short words and words without a suitable letter alone.
constexpr double kSwapRate = 0.05;
// The position is the mark's number, shared by markOf, Word::mark and the arrays of Counts. The
// order here has to follow the numbers markOf returns.
const char *const kMarkNames[8] = {"none", ".", ",", "?", "!", ":", ";", "—"};

// The mark a gap between two words holds: its first mark that counts.
int markOf(QStringView gap)
{
    // Characters that are not marks, such as quotes and spaces, are passed over, and the first
    // mark decides: "?!" gives 3 and "..." gives 1.
    for (const QChar c : gap) {
        if (c == u'.' || c == u'…')
            return 1;
        if (c == u',' || c == u'،')
            return 2;
        if (c == u'?' || c == u'؟')
            return 3;
        if (c == u'!')
            return 4;
        if (c == u':')
            return 5;
        if (c == u';')
            return 6;
        if (c == u'—' || c == u'–')
            return 7;
    }
    // A hyphen counts as a dash only with a space on both sides, and only when the loop found no
    // other mark: " - " gives 7, but " - ," gives 2.
    return gap.contains(u" - ") ? 7 : 0;
}

// A word with the number of the mark that follows it, 0 for none.
struct Word {
    QString text;
    int mark = 0;
};

// The gap after a word runs to the start of the next word, or to the end of the line for the last
// one. "Сәлем, әлем!" gives the first word mark 2 and the second mark 4. Marks before the first
// word belong to no gap and are not counted.
std::vector<Word> wordsOf(const QString &line)
{
    const QList<KazakhTranscriptModel::WordSpan> spans = KazakhTranscriptModel::wordPattern(line);
    std::vector<Word> out;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const qsizetype gapEnd = i + 1 < spans.size() ? spans[i + 1].start : line.size();
        out.push_back({line.mid(spans[i].start, spans[i].end - spans[i].start),
            markOf(QStringView(line).mid(spans[i].end, gapEnd - spans[i].end))});
    }
    return out;
}

bool startsWithCapital(const QString &word)
{
    return !word.isEmpty() && word[0].isUpper();
}

// One letter swapped at a place the spelling correction may change; none when the word has no such place.
std::optional<QString> swapped(const QString &word, std::mt19937 &random)
{
    // Collects the positions that have alternatives first, so that the random choice falls on a
    // letter that can be swapped.
    std::vector<std::pair<qsizetype, QString>> places;
    for (qsizetype p = 0; p < word.size(); ++p) {
        const QString letters = KazakhTranscriptModel::_alternatives(word, p);
        if (!letters.isEmpty())
            places.emplace_back(p, letters);
    }
    if (word.size() < 4 || places.empty())
        return std::nullopt;
    // Two draws, one for the place and one for the replacement letter. Words that return early use
    // neither, so changing the conditions above also changes the later swaps for the same seed.
    const auto &[at, letters] = places[random() % places.size()];
    QString out = word;
    out[at] = letters[qsizetype(random() % quint32(letters.size()))];
    return out;
}

// Sums over the whole text for one formatter; the baseline and the pipeline have one each. The
// arrays are indexed by mark number, and slot 0 stays zero because a gap without a mark is not
// counted.
struct Counts {
    std::array<int, 8> truePositive {};
    std::array<int, 8> predicted {};
    std::array<int, 8> gold {};
    int capitalTruePositive = 0, capitalPredicted = 0, capitalGold = 0;
    int swapsRepaired = 0, correctChanged = 0, correctWords = 0;
    int linesSkipped = 0;
};

// The harmonic mean of precision and recall, written with counts so that neither has to be divided
// first: 6 right of 8 given and 10 wanted is 12 / 18, or 0.667. It is 0 when no mark was given or
// wanted.
double f1(int truePositive, int predicted, int gold)
{
    return predicted + gold == 0 ? 0 : 2.0 * truePositive / (predicted + gold);
}

// Compares one formatted line with its original by word position. swappedWords must have one entry
// for each word of reference.
void score(Counts &counts, const std::vector<Word> &reference, const std::vector<bool> &swappedWords,
    const QString &output)
{
    const std::vector<Word> got = wordsOf(output);
    if (got.size() != reference.size()) {
        // The whole line is left out of every other count. The two formatters can therefore be
        // scored on different sets of lines, which the "lines not compared" row makes visible.
        ++counts.linesSkipped; // a repair joined or split words: no word-by-word comparison
        return;
    }
    for (size_t i = 0; i < got.size(); ++i) {
        const int want = reference[i].mark, have = got[i].mark;
        if (have != 0)
            ++counts.predicted[size_t(have)];
        if (want != 0)
            ++counts.gold[size_t(want)];
        // A wrong mark costs twice: a full stop where a comma was wanted raises predicted for 1
        // and gold for 2, with no true positive for either.
        if (have != 0 && have == want)
            ++counts.truePositive[size_t(have)];
        const bool capitalWanted = startsWithCapital(reference[i].text), capitalGiven = startsWithCapital(got[i].text);
        counts.capitalPredicted += capitalGiven;
        counts.capitalGold += capitalWanted;
        counts.capitalTruePositive += capitalGiven && capitalWanted;
        // Case is ignored here, since capitals have their own counts above.
        const bool same = got[i].text.toLower() == reference[i].text.toLower();
        // A swapped word can only count as repaired. It stays out of correctWords, so the rate of
        // changed words covers just those the formatter received with the right letters.
        if (swappedWords[i]) {
            counts.swapsRepaired += same;
        } else {
            ++counts.correctWords;
            counts.correctChanged += !same;
        }
    }
}

int runTranscriptAccuracy(const std::vector<std::string> &args)
{
    std::string samplePath, rulesPath, modelPath;
    // A fixed default, so that runs without --seed swap the same letters and their figures can be
    // compared.
    unsigned seed = 20261218;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rules" && i + 1 < args.size()) {
            rulesPath = args[++i];
        } else if (args[i] == "--model" && i + 1 < args.size()) {
            modelPath = args[++i];
        } else if (args[i] == "--seed" && i + 1 < args.size()) {
            seed = unsigned(std::stoul(args[++i]));
        } else if (samplePath.empty() && !args[i].starts_with("--")) {
            samplePath = args[i];
        } else {
            std::fprintf(stderr, "transcript-accuracy: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
    if (samplePath.empty()) {
        std::fprintf(stderr, "transcript-accuracy: give the punctuated text FILE\n");
        return 2;
    }
    QFile file(QString::fromStdString(samplePath));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "transcript-accuracy: %s: cannot open\n", samplePath.c_str());
        return 1;
    }
    const std::optional<QByteArray> rulesBytes
        = readTranscriptTextFile("transcript-accuracy", rulesPath, "assets/runtime/secretary_text_rules.json");
    const std::optional<QByteArray> modelBytes
        = readTranscriptTextFile("transcript-accuracy", modelPath, "assets/runtime/secretary_text_model.gz");
    if (!rulesBytes || !modelBytes)
        return 1;
    try {
        const OfflineTranscriptEditor editor = OfflineTranscriptEditor::fromJson(ordered_json::parse(rulesBytes->toStdString()));
        const KazakhTranscriptModel model = KazakhTranscriptModel::fromGzip(*modelBytes);

        // One generator serves the whole file in word order, so an edit to an early line can
        // change the swaps in all later ones. The distribution used below is not fixed by the C++
        // standard, so another standard library may swap other words for the same seed.
        std::mt19937 random(seed);
        std::vector<std::vector<Word>> references;
        std::vector<std::vector<bool>> swaps;
        QStringList inputs;
        int words = 0, swapCount = 0;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            std::vector<Word> reference = wordsOf(line);
            // Lines without words are dropped before anything is stored, which keeps references,
            // swaps and inputs at the same index.
            if (reference.empty())
                continue;
            QStringList shown;
            std::vector<bool> lineSwaps;
            for (const Word &w : reference) {
                const QString lower = w.text.toLower();
                std::optional<QString> changed;
                // This draw is made for every word, while swapped() draws again only for those
                // picked.
                if (std::uniform_real_distribution<double>(0, 1)(random) < kSwapRate)
                    changed = swapped(lower, random);
                // A word that was picked but could not be swapped is shown in lower case and
                // recorded as not swapped.
                shown << changed.value_or(lower);
                lineSwaps.push_back(changed.has_value());
                swapCount += changed.has_value();
            }
            // The size has to be read before the next line moves the words away.
            words += int(reference.size());
            references.push_back(std::move(reference));
            swaps.push_back(std::move(lineSwaps));
            // Joining the bare words with spaces removes the marks: "Сәлем, әлем!" becomes "сәлем
            // әлем".
            inputs << shown.join(u' ');
        }

        Counts baseline, pipeline;
        // The baseline corrects the spelling first and then formats, one line at a time, with the
        // rules alone.
        for (qsizetype i = 0; i < inputs.size(); ++i)
            score(baseline, references[size_t(i)], swaps[size_t(i)], editor.format(editor.repairSpelling(inputs[i])));
        // Times the pipeline alone; loading the model and scoring are outside the measured span.
        QElapsedTimer timer;
        timer.start();
        // The pipeline gets all the lines as one text, so its answer is matched back by line
        // number. If it returns fewer lines, value(i) gives an empty string, which score() counts
        // as a line not compared.
        const QStringList formatted = formatKazakhTranscript(model, editor, inputs.join(u'\n')).split(u'\n');
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        for (qsizetype i = 0; i < inputs.size(); ++i)
            score(pipeline, references[size_t(i)], swaps[size_t(i)], formatted.value(i));

        std::printf("lines %lld, words %d, swapped words %d\n", static_cast<long long>(inputs.size()), words, swapCount);
        std::printf("%-22s %9s %9s\n", "", "baseline", "pipeline");
        // Adds up the counts of the seven marks before taking F1, so frequent marks weigh more
        // than rare ones; it is not the mean of the rows above it.
        const auto microF1 = [](const Counts &c) {
            int tp = 0, predicted = 0, gold = 0;
            for (size_t k = 1; k < 8; ++k) {
                tp += c.truePositive[k];
                predicted += c.predicted[k];
                gold += c.gold[k];
            }
            return f1(tp, predicted, gold);
        };
        // "F1 " and a field of 19 fill the 22 columns of the other rows. printf pads by bytes, so
        // the dash needs a field of 21 to make up for its two extra bytes.
        for (size_t k = 1; k < 8; ++k) {
            // The dash takes three bytes for one column.
            std::printf(k == 7 ? "F1 %-21s %9.3f %9.3f   (%d in the text)\n" : "F1 %-19s %9.3f %9.3f   (%d in the text)\n",
                kMarkNames[k],
                f1(baseline.truePositive[k], baseline.predicted[k], baseline.gold[k]),
                f1(pipeline.truePositive[k], pipeline.predicted[k], pipeline.gold[k]), pipeline.gold[k]);
        }
        std::printf("%-22s %9.3f %9.3f\n", "micro F1", microF1(baseline), microF1(pipeline));
        std::printf("%-22s %9.3f %9.3f\n", "capital F1",
            f1(baseline.capitalTruePositive, baseline.capitalPredicted, baseline.capitalGold),
            f1(pipeline.capitalTruePositive, pipeline.capitalPredicted, pipeline.capitalGold));
        std::printf("%-22s %9d %9d\n", "swaps repaired", baseline.swapsRepaired, pipeline.swapsRepaired);
        // For example, 3 changed among 1,500 unswapped words give 2.00.
        const auto perThousand = [](const Counts &c) {
            return c.correctWords == 0 ? 0.0 : 1000.0 * c.correctChanged / c.correctWords;
        };
        std::printf("%-22s %9.2f %9.2f\n", "changed per 1000", perThousand(baseline), perThousand(pipeline));
        std::printf("%-22s %9d %9d\n", "lines not compared", baseline.linesSkipped, pipeline.linesSkipped);
        // The count takes in all words sent to the pipeline, also those of lines that were not
        // compared. The baseline column stays empty because it is not timed.
        std::printf("%-22s %9s %9.0f\n", "words per second", "", seconds > 0 ? words / seconds : 0.0);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "transcript-accuracy: %s\n", error.what());
        return 1;
    }
}

const ToolCommand transcriptAccuracyCommand("transcript-accuracy",
    "transcript-accuracy FILE [--rules FILE] [--model FILE] [--seed N]",
    "F1 of marks and capitals, repaired swaps and changed words: the text rules alone against the whole pipeline.",
    {{"FILE", "punctuated Kazakh text, one paragraph a line"},
        {"--rules FILE", "the text rules; the shipped rules when absent"},
        {"--model FILE", "the gzip-compressed text model; the shipped model when absent"},
        {"--seed N", "the seed of the letter swaps"}},
    runTranscriptAccuracy);
} // namespace
