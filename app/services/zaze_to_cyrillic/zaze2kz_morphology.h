#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_candidate_collector.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_lexicon.h"

#include <QString>
#include <QStringView>

// Reaches inflected Kazakh forms through their dictionary stems: a Cyrillic form is analysed into a known stem and
// an ending, and a Zaze word is read as a known stem's skeleton plus a Zaze ending, the ending written in Cyrillic
// to agree with the stem's last vowel. Endings are found through tables indexed by their last letter.
class Zaze2KzMorphology {
public:
    struct Analysis {
        bool recognised = false;
        bool lowercaseForm = false;
        int casingClass = 0;
        int frequencyClass = 10;
    };

    static constexpr double kUnknownFormPrior = 1.45;
    static constexpr double kLexiconFormPrior = 2.2;
    static constexpr int kMaxStemsPerRule = 4;

    explicit Zaze2KzMorphology(Zaze2KzLexicon &lexicon);

    // The known stem under the lowercase Cyrillic word's ending, with the casing and frequency it lends the word.
    Analysis analyzeKazakhMorphology(QStringView word);
    // The stem's lexicon id; a stem ending in б, ғ or г is also tried with п, қ or к.
    int lookupStemWithDevoicing(QStringView stem);
    // Joins stem and ending, voicing the stem's final п, қ, к before an ending that begins with ы or і.
    static QString attachKazakhSuffixWithConsonantAssimilation(QStringView stem, QStringView ending);
    // Registers every stem-plus-ending reading of a Zaze word with the given skeleton and length.
    void generateZazeMorphologicalStemCandidates(
        bool frontMarked, qsizetype wordLength, QStringView skeleton, Zaze2KzCandidateCollector &collector);

private:
    Zaze2KzLexicon &m_lexicon;
};
