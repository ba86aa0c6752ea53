#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// Picture addresses of an article: one stored path becomes the ordered addresses that image views try (as given,
// on the primary base, and in its upload forms), each address once.
namespace ArticlePictureUrls {

QStringList resolveUrlCandidates(std::initializer_list<std::optional<QString>> paths);
QStringList buildResolvedCandidates(const QString &path);
QString resolveAgainstBase(const QString &path);
std::optional<QString> extractPotentialMediaId(const QString &path);
// The pictures an article may have among the shipped assets; none for an identifier that is not a plain name.
QStringList bundledImageCandidates(const QString &articleId);

} // namespace ArticlePictureUrls
