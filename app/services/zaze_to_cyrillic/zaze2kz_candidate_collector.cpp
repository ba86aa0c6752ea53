/*
 * Merges repeated proposals of one text field by field, finding the earlier entry through a hash
 * from each text to its place in the entry list.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_candidate_collector.h"

#include <algorithm>

void Zaze2KzCandidateCollector::registerCandidate(
    QString text, int lexiconId, int casingClass, int frequencyClass, bool lowercaseForm, double prior)
{
    if (text.isEmpty())
        return;
    const QStringView misspelt(kMisspeltSurname);
    // Rewriting comes before the lookup, so both spellings merge into one entry. An ending is
    // kept: "сатбаевтың" becomes "сәтбаевтың".
    if (text.startsWith(misspelt)) {
        text.replace(0, misspelt.size(), QStringView(kSurname).toString());
        casingClass = 1;
    }
    const auto found = m_index.constFind(text);
    if (found == m_index.cend()) {
        m_index.insert(text, m_entries.size());
        m_entries.emplace_back(
            std::move(text), MutableCandidateEntry {lexiconId, casingClass, frequencyClass, lowercaseForm, prior});
        return;
    }
    MutableCandidateEntry &entry = m_entries[*found].second;
    if (entry.lexiconId == -1 && lexiconId >= 0)
        entry.lexiconId = lexiconId;
    // Class 2 outranks 1, and 1 outranks any other value, even a larger one; the maximum decides
    // only between the rest.
    if (entry.casingClass == 2 || casingClass == 2)
        entry.casingClass = 2;
    else if (entry.casingClass == 1 || casingClass == 1)
        entry.casingClass = 1;
    else
        entry.casingClass = std::max(entry.casingClass, casingClass);
    entry.frequencyClass = std::max(entry.frequencyClass, frequencyClass);
    entry.lowercaseForm = entry.lowercaseForm || lowercaseForm;
    entry.prior = std::max(entry.prior, prior);
}
