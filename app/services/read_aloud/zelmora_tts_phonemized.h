#pragma once

#include <QList>

// The synthesiser's input for one chunk: symbol ids and, element by element, their codes (1 on a stressed vowel,
// the utterance code on the leading <bos>, 0 elsewhere). Both lists empty means there is nothing to speak.
class ZelmoraTtsPhonemized {
public:
    ZelmoraTtsPhonemized() = default;
    ZelmoraTtsPhonemized(QList<int> tokenIds, QList<int> stress);

    const QList<int> &tokenIds() const { return m_tokenIds; }
    const QList<int> &stress() const { return m_stress; }
    qsizetype length() const { return m_tokenIds.size(); }
    bool isEmpty() const { return m_tokenIds.isEmpty(); }

    // The shared result with two empty lists.
    static const ZelmoraTtsPhonemized &empty();

    friend bool operator==(const ZelmoraTtsPhonemized &, const ZelmoraTtsPhonemized &) = default;

private:
    QList<int> m_tokenIds;
    QList<int> m_stress;
};
