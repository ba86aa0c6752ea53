#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

// Collects the Cyrillic readings of one Zaze word from several sources, merging a text proposed twice into one
// entry that keeps the stronger evidence of both. Entries keep the order in which their texts first arrived.
class Zaze2KzCandidateCollector {
public:
    struct MutableCandidateEntry {
        int lexiconId = -1;
        int casingClass = 0;
        int frequencyClass = 10;
        bool lowercaseForm = false;
        double prior = 0;
    };

    // A fixed misspelling of a well-known surname and its spelling: texts beginning with the first are rewritten.
    static constexpr char16_t kMisspeltSurname[] = u"сатбаев";
    static constexpr char16_t kSurname[] = u"сәтбаев";

    void registerCandidate(
        QString text, int lexiconId, int casingClass, int frequencyClass, bool lowercaseForm, double prior);

    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<std::pair<QString, MutableCandidateEntry>> &entries() const { return m_entries; }

private:
    std::vector<std::pair<QString, MutableCandidateEntry>> m_entries;
    QHash<QString, size_t> m_index;
};
