#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_candidate.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_word_span_info.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>
#include <vector>

// Decides the capitals of converted words: Zaze has none, and the lexicon is lowercase. Combines each word's
// lexicon casing class, its place in the sentence, rules about its neighbours, the model bundle's learned pairs
// of words, and the network's own capital-letter evidence.
class Zaze2KzTruecaser {
public:
    // The word that, followed by a form of "бол-", means "take care" and is then no name.
    static constexpr char16_t kCautionWord[] = u"абай";
    static constexpr float kNotComputed = -5.0f;

    explicit Zaze2KzTruecaser(const Zaze2KzModel &model);

    // One output word per span: lowercase, capitalised or in capitals. capFirst and capAll hold one signal per word.
    QStringList applyTruecasing(std::span<const WordSpanInfo> spans, std::span<const WordCandidate> chosen,
        std::span<const float> capFirst, std::span<const float> capAll) const;

    static QString capitalizeFirst(const QString &word);
    static bool looksLikeKazakhSurnameOrPatronymic(QStringView word);
    // Titles, kinship and place words after which a name is expected.
    static bool isNameContextWord(QStringView word);

private:
    const Zaze2KzModel &m_model;
};
