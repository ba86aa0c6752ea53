#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

// Rule-based clean-up of a Kazakh transcript: replaces known misheard phrases, capitalises sentence starts and
// words usually written with a capital, and adds sentence marks from Kazakh word rules and bigram counts.
// Immutable once built, so any thread may use it.
class OfflineTranscriptEditor {
public:
    // A rules document whose parts have the wrong JSON kind.
    class TypeError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Counts by written form (casing) or by the mark that followed (bigrams), with their sum.
    struct Counts {
        QHash<QString, double> byForm;
        double total = 0;
    };

    // rules: an object with the optional members "repairs", "bigrams" and "casing". Throws TypeError when a
    // member is not an object, a repair is not a text or a count is not a number.
    static OfflineTranscriptEditor fromJson(const nlohmann::ordered_json &rules);

    // The phrase repairs, line by line.
    QString repairSpelling(const QString &text) const;
    // The text trimmed, each line repaired, capitalised and punctuated.
    QString format(const QString &text) const;

private:
    OfflineTranscriptEditor() = default;

    QString repair(const QString &line) const;
    QString formatLine(const QString &line) const;
    // The mark the word rules give a token that has none; empty for none.
    QString ruleMark(const QString &word, const QString &prev, const QString &next, int place, bool last) const;

    static QString core(const QString &token);
    static QString tail(const QString &token);
    static bool marked(const QString &token);
    static bool terminal(const QString &token);
    static QString capitalize(const QString &text);

    QHash<QString, QString> m_repairs;
    QHash<QString, Counts> m_bigrams;
    QHash<QString, Counts> m_casing;
    // First word of a phrase -> the phrases that start with it, split into words, longest first.
    QHash<QString, QList<QStringList>> m_repairIndex;
};
