/*
 * Sorts free-form type, label and title texts into the four kinds by looking for Kazakh, Russian
 * and English substrings, and gives a kind its key and its display title. The lookup tries the
 * texts one after another and leaves at the first that yields a kind, so a keyword in the type
 * outweighs whatever the label says. Matching is done on lower-cased text, so words added to the
 * lists have to be in lower case or they can't match.
 */
#include "app/models/authors/author_material_kind.h"

#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool containsAny(const QString &lowered, const QStringList &words)
{
    for (const QString &word : words) {
        if (lowered.contains(word))
            return true;
    }
    return false;
}

// Keywords anywhere in the text, no word boundaries: media first, then memoir, then essay.
std::optional<AuthorMaterialKind> keywordKind(const QString &text)
{
    // The order of the tests settles mixed texts: "видео-эссе" holds a media and an essay word and
    // comes out as Media.
    static const QStringList media {
        u"video"_s, u"audio"_s, u"media"_s, u"podcast"_s, u"видео"_s, u"аудио"_s, u"медиа"_s, u"подкаст"_s};
    // The Russian word is a stem, so that "воспоминания" and "воспоминаний" both match.
    static const QStringList memoir {u"memoir"_s, u"memory"_s, u"recollection"_s, u"естелік"_s, u"воспоминани"_s};
    static const QStringList essay {u"essay"_s, u"эссе"_s, u"ессе"_s};
    const QString lowered = text.toLower();
    if (containsAny(lowered, media))
        return AuthorMaterialKind::Media;
    if (containsAny(lowered, memoir))
        return AuthorMaterialKind::Memoir;
    if (containsAny(lowered, essay))
        return AuthorMaterialKind::Essay;
    return std::nullopt;
}

} // namespace

namespace authorMaterialKinds {

QString key(AuthorMaterialKind kind)
{
    // Without a default label compilers can warn when a new kind is left out here; the return
    // below covers values outside the enumerators.
    switch (kind) {
    case AuthorMaterialKind::Article:
        return u"article"_s;
    case AuthorMaterialKind::Essay:
        return u"essay"_s;
    case AuthorMaterialKind::Memoir:
        return u"memoir"_s;
    case AuthorMaterialKind::Media:
        return u"media"_s;
    }
    return u"article"_s;
}

QString title(AuthorMaterialKind kind)
{
    switch (kind) {
    case AuthorMaterialKind::Article:
        return u"Мақалалар"_s;
    case AuthorMaterialKind::Essay:
        return u"Эсселер"_s;
    case AuthorMaterialKind::Memoir:
        return u"Естеліктер"_s;
    case AuthorMaterialKind::Media:
        return u"Медиа"_s;
    }
    return u"Мақалалар"_s;
}

AuthorMaterialKind of(const QString &type, const QString &label, const QString &title)
{
    // With the type "article" and the label "Естелік" the type holds no keyword, so the label
    // decides and gives Memoir.
    if (const auto kind = keywordKind(type))
        return *kind;
    if (const auto kind = keywordKind(label))
        return *kind;
    // A title decides only when it calls itself a memoir or an essay.
    if (containsAny(title.toLower(), {u"естелік"_s, u"эссе"_s, u"ессе"_s})) {
        if (const auto kind = keywordKind(title))
            return *kind;
    }
    return AuthorMaterialKind::Article;
}

} // namespace authorMaterialKinds
