#pragma once

#include <QString>
#include <array>

// The four kinds an author's materials are sorted into, in the order the profile shows them.
enum class AuthorMaterialKind { Article, Essay, Memoir, Media };

namespace authorMaterialKinds {

inline constexpr std::array<AuthorMaterialKind, 4> kAll {
    AuthorMaterialKind::Article, AuthorMaterialKind::Essay, AuthorMaterialKind::Memoir, AuthorMaterialKind::Media};

// "article", "essay", "memoir", "media": the tab key and the name in the section's object name.
QString key(AuthorMaterialKind kind);
// "Мақалалар", "Эсселер", "Естеліктер", "Медиа".
QString title(AuthorMaterialKind kind);
// The kind a material's type, else its label, names; the title is consulted only when it speaks of a memoir or an
// essay, and then media words in it win; nothing named: an article.
AuthorMaterialKind of(const QString &type, const QString &label, const QString &title);

} // namespace authorMaterialKinds
