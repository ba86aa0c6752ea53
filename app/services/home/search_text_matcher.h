#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SearchTextDocument;

// Decides whether a text matches a typed query and how well, comparing both in their normalised Cyrillic and
// normalised Zaze forms, so a query typed in either script finds items stored in Cyrillic. One matcher per query.
// The variant cache is shared by the process and used on the UI thread only; the index builds its documents
// without it on a worker.
class SearchTextMatcher {
public:
    enum class VariantCache { Use, Skip };

    // Past this many entries the cache is emptied before the next one is stored.
    static constexpr int kVariantCacheLimit = 4000;

    explicit SearchTextMatcher(const QString &query);

    // Lower-cased, each run of separators and then of white space made one space; no final trim, so a word in
    // brackets keeps a space on each side.
    static QString normalize(const QString &text);
    // One call for a query over a list of values (the article editor's book picker uses it).
    static bool matchesQuery(const QString &query, const QList<std::optional<QString>> &values);

    // False for a query without tokens; otherwise whether one token variant is wholly found in one variant of the
    // joined values.
    bool matches(const QList<std::optional<QString>> &values) const;
    bool hasTokens() const { return !m_tokenVariants.isEmpty(); }
    // The same test over a document's precomputed values, and the rank of a matching document: 0 (its title is
    // the query) to 6 (found by its words only).
    bool matchesDocument(const SearchTextDocument &document) const;
    int rankDocument(const SearchTextDocument &document) const;

    static int variantCacheSize();
    static void clearVariantCache();

private:
    friend class SearchTextDocument;

    static QStringList buildVariants(const QString &text, VariantCache cache = VariantCache::Use);
    static QList<QStringList> tokenizeVariants(const QString &text);
    static QString joinSearchValues(const QList<std::optional<QString>> &values);
    bool matchesVariants(const QStringList &variants) const;
    int rankVariants(
        const QStringList &title, const QStringList &secondary, const QStringList &titleAndSecondary) const;
    const QStringList &queryPhrases() const;

    QList<QStringList> m_tokenVariants;
    mutable std::optional<QStringList> m_queryPhrases;
};
