#pragma once

#include "app/models/authors/author_profile_response.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/utils/json/json.h"

#include <QSet>
#include <QStringList>

// Tells whether a media library item concerns an author: it belongs to one of the author's articles, or its texts
// name the author (or an alias of three letters or more) as a whole word, perhaps with one Kazakh case ending
// ("Абайдың", "Абайға").
class AuthorMediaMatcher {
public:
    static constexpr int kShortestName = 3;

    explicit AuthorMediaMatcher(const AuthorProfileResponse &profile);

    // raw: the item's server object, whose "authorName" and "author" count among its texts.
    bool concerns(const UploadedMediaItem &item, const ordered_json &raw) const;
    // Whether a lower-case text names one of the names.
    bool namesAuthor(const QString &loweredText) const;

    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
    QSet<QString> m_articleIds;
};
