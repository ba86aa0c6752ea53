// zelmora-tool zaze-accuracy: how well Zaze converts back to Cyrillic. Each line of a Cyrillic text file is
// converted to Zaze by the rules and back by the engine with a model bundle; the Cyrillic words that come back are
// compared with the original ones, case-sensitive and in lower case. Two baselines are measured the same way: the
// most frequent lexicon word of each Zaze skeleton (the letter rules where the lexicon has none), and the letter
// rules alone.
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_engine.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_letter_rules.h"
#include "tool_command.h"
#include "tools/zelmora_tool/zaze2kz_engine_loader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
bool isCyrillic(QChar c)
{
    // The Cyrillic block, which also holds the Kazakh letters, such as ә (U+04D9) and ұ (U+04B1).
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

// Splits the text into its longest runs of Cyrillic characters. Everything else separates words
// and is dropped, hyphens and digits included: "бір-екі 5" gives "бір" and "екі". A text without
// Cyrillic gives an empty list.
QStringList cyrillicWords(const QString &text)
{
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isCyrillic(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isCyrillic(text[i]))
            ++i;
        words.append(text.mid(start, i - start));
    }
    return words;
}

// Words of the reference matched in order by the output (longest common subsequence), so that one split or
// joined word costs only itself.
int matchedWords(const QStringList &reference, const QStringList &output, Qt::CaseSensitivity cs)
{
    // Two rows of the usual table are enough: previous[j] is the best match count between the
    // reference words handled so far and the first j output words. Column 0 stays 0 in both rows.
    // For the reference "қара тас жол" and the output "қаратас жол", the last row is 0 0 1, so one
    // word of three matches.
    std::vector<int> previous(size_t(output.size()) + 1, 0), current(previous.size(), 0);
    for (const QString &word : reference) {
        for (qsizetype j = 0; j < output.size(); ++j) {
            current[size_t(j) + 1] = word.compare(output[j], cs) == 0
                ? previous[size_t(j)] + 1
                : std::max(previous[size_t(j) + 1], current[size_t(j)]);
        }
        // The finished row becomes previous; the old one is overwritten from column 1 on in the
        // next round.
        std::swap(previous, current);
    }
    // After the last swap the final row is in previous. The extra column keeps back() valid for an
    // empty output, and the result is then 0.
    return previous.back();
}

// Replaces every Zaze word of the text by the reading the function gives; everything else stays.
QString mapZazeWords(const QString &zaze, const std::function<QString(QStringView)> &read)
{
    // Copies characters one by one until a Zaze letter starts a run, then passes the whole run to
    // the function in one call, so a reading may differ in length from its word.
    QString out;
    qsizetype i = 0;
    while (i < zaze.size()) {
        if (!Zaze2KzLetterRules::isZazeLetter(zaze[i].unicode())) {
            out += zaze[i++];
            continue;
        }
        const qsizetype start = i;
        while (i < zaze.size() && Zaze2KzLetterRules::isZazeLetter(zaze[i].unicode()))
            ++i;
        out += read(QStringView(zaze).mid(start, i - start));
    }
    return out;
}

// Totals of one converter over all lines. The number of reference words is the base of both
// percentages; words the converter adds do not enlarge it. The time covers conversion alone.
struct Score {
    qint64 words = 0;
    qint64 exact = 0;
    qint64 lowercase = 0;
    qint64 nanoseconds = 0;
};

void report(const char *name, const Score &s)
{
    // At least 1, so that a file without Cyrillic words prints zeros instead of dividing by zero.
    // With 200 words, 190 of them exact, in 50,000,000 ns, the line shows 95.00 % and 4000
    // words/s.
    const double words = double(std::max<qint64>(s.words, 1));
    std::printf("%-22s %lld words, case-sensitive %.2f %%, lower-case %.2f %%, %.0f words/s\n", name,
        static_cast<long long>(s.words), 100.0 * double(s.exact) / words, 100.0 * double(s.lowercase) / words,
        s.nanoseconds > 0 ? double(s.words) * 1e9 / double(s.nanoseconds) : 0.0);
}

// Returns 2 for wrong arguments, 1 when the text or the bundle cannot be used, and 0 once all
// three reports are printed, however low the accuracy.
int runZazeAccuracy(const std::vector<std::string> &args)
{
    QString file;
    std::string bundlePath;
    bool showErrors = false;
    bool usage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A trailing --bundle without a value fails this test, and the later ones too, and so ends
        // in the usage message, as does a second file name.
        if (args[i] == "--bundle" && i + 1 < args.size())
            bundlePath = args[++i];
        else if (args[i] == "--errors")
            showErrors = true;
        else if (file.isEmpty() && !args[i].starts_with("--"))
            file = QString::fromStdString(args[i]);
        else
            usage = true;
    }
    if (usage || file.isEmpty()) {
        std::fputs("usage: zelmora-tool zaze-accuracy FILE [--bundle FILE] [--errors]\n", stderr);
        return 2;
    }
    // Opened before the engine is loaded, so a wrong path fails without the cost of reading a
    // bundle.
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zaze-accuracy: cannot read %s\n", qPrintable(file));
        return 1;
    }
    try {
        const std::unique_ptr<Zaze2KzCtcEngine> engine = loadZaze2KzEngine(bundlePath);
        // The lexicon belongs to the engine, which lives to the end of this block, as do the
        // lambdas that refer to it.
        Zaze2KzLexicon &lexicon = engine->lexicon();

        const auto unigram = [&](QStringView word) -> QString {
            const int entry = lexicon.findSkeleton(Zaze2KzLetterRules::normalizeZazeSkeleton(word));
            if (entry < 0 || lexicon.skeletonPostings(entry).empty())
                return Zaze2KzLetterRules::deterministicZazeToKz(word);
            // The strict comparison keeps the earliest posting on a tie: frequency classes 3, 5, 5
            // choose the second. The list is not empty here, so best ends as a valid id.
            int best = -1;
            for (int id : lexicon.skeletonPostings(entry)) {
                if (best < 0 || lexicon.frequencyClass(id) > lexicon.frequencyClass(best))
                    best = id;
            }
            const QString text = lexicon.wordText(best);
            // The lexicon text is lowercase, so the casing class restores the capitals: 1 for the
            // first letter, 2 for the whole word, anything else for none.
            switch (lexicon.casingClass(best)) {
            case 1:
                return text.left(1).toUpper() + text.mid(1);
            case 2:
                return text.toUpper();
            default:
                return text;
            }
        };
        // Runs in step with names below. The engine must stay at index 0, because the error
        // listing tests for that index.
        const std::function<QString(const QString &)> converters[] = {
            [&](const QString &zaze) { return engine->convert(zaze); },
            [&](const QString &zaze) { return mapZazeWords(zaze, unigram); },
            [&](const QString &zaze) { return mapZazeWords(zaze, Zaze2KzLetterRules::deterministicZazeToKz); },
        };
        const char *names[] = {"engine:", "lexicon and unigram:", "letter rules:"};

        // Lines without a Cyrillic word are dropped, so each remaining line adds at least one
        // reference word.
        QStringList lines;
        for (const QString &line : QString::fromUtf8(input.readAll()).split(u'\n')) {
            if (!cyrillicWords(line).isEmpty())
                lines.append(line);
        }
        // Converted once, ahead of the timed loops: all converters get the same input, and this
        // step does not count towards their speed.
        QStringList zaze;
        for (const QString &line : lines)
            zaze.append(Kz2ZazeService::kz2zaze(line));

        for (size_t c = 0; c < std::size(converters); ++c) {
            Score score;
            QElapsedTimer timer;
            QStringList outputs;
            timer.start();
            // Outputs are collected first and scored afterwards, which keeps word splitting,
            // matching and printing out of the measured time. outputs[i] belongs to lines[i].
            for (const QString &line : zaze)
                outputs.append(converters[c](line));
            score.nanoseconds = timer.nsecsElapsed();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QStringList reference = cyrillicWords(lines[i]);
                const QStringList output = cyrillicWords(outputs[i]);
                score.words += reference.size();
                const int exact = matchedWords(reference, output, Qt::CaseSensitive);
                score.exact += exact;
                score.lowercase += matchedWords(reference, output, Qt::CaseInsensitive);
                // Lists a line when a reference word is missing or differs, even if only in case.
                // Extra words in the output alone do not list it.
                if (showErrors && c == 0 && exact < reference.size())
                    std::printf("- %s\n+ %s\n", qPrintable(lines[i]), qPrintable(outputs[i]));
            }
            report(names[c], score);
        }
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zaze-accuracy: %s\n", error.what());
        return 1;
    }
}

const ToolCommand zazeAccuracyCommand("zaze-accuracy", "zaze-accuracy FILE [--bundle FILE] [--errors]",
    "Converts each line of the Cyrillic FILE to Zaze and back; prints the word accuracy and speed of the engine and "
    "of two baselines.",
    {{"--bundle FILE", "the model bundle, gzipped or not (default: the shipped one beside the program)"},
        {"--errors", "also print each line the engine gets wrong, before (-) and after (+)"}},
    runZazeAccuracy);
} // namespace
