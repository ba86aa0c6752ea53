/*
 * Reads one biography part by looking up each text under several key spellings, choosing the
 * default heading where needed, and trimming last, after that choice.
 */
#include "app/models/authors/author_biography_section.h"

#include "app/models/authors/author_values.h"

using namespace Qt::StringLiterals;

AuthorBiographySection AuthorBiographySection::fromJson(const ordered_json &object)
{
    const ordered_json *heading = json::findAny(object, {"heading", "Heading", "title"});
    const ordered_json *content = json::findAny(object, {"content", "Content"});
    return AuthorBiographySection {
        authorValues::text(heading, u"Өмірбаяны"_s).trimmed(), authorValues::text(content).trimmed()};
}
