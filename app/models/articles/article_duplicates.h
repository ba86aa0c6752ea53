#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>

struct ArticleModel;

// Two records of one article as one: which record is better (a later explicit update, content, pictures,
// richness, date, in that order), and how its gaps are filled from the other.
namespace ArticleDuplicates {

// Records of different articles are not combined: the better one comes back unchanged, and a record without an
// identifier gives way to the other.
ArticleModel mergeDuplicates(const ArticleModel &a, const ArticleModel &b);

// Above 0 when `a` is the better record, below 0 when `b` is, 0 for a tie.
int compareDuplicatePriority(const ArticleModel &a, const ArticleModel &b);
std::optional<qint64> explicitUpdatedAtTimestamp(const ArticleModel &article);
// UTC epoch microseconds; the epoch when the first time present does not parse.
qint64 duplicateTimestamp(const ArticleModel &article);
int mergeRichnessScore(const ArticleModel &article);
// `self` with its gaps filled from `other`.
ArticleModel mergedWithFallback(const ArticleModel &self, const ArticleModel &other);
std::optional<QString> preferText(const std::optional<QString> &first, const std::optional<QString> &second);
std::optional<QString> preferMedia(std::initializer_list<std::optional<QString>> paths);

} // namespace ArticleDuplicates
