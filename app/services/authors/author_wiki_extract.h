#pragma once

#include "app/models/authors/author_biography_section.h"

#include <QList>
#include <QString>
#include <optional>

// What an encyclopedia article gives an author's profile: the summary, the portrait, the page and the biography
// by heading.
struct AuthorWikiExtractResult {
    QString summary {};
    std::optional<QString> thumbnailUrl {};
    QString pageUrl {};
    QList<AuthorBiographySection> sections {};
};

// Splits an encyclopedia article's plain-text extract into its lead and headed sections ("== Heading =="): the
// summary is the lead cut to 520 characters, the lead is its own first section, and sections of references, links
// and "see also", or too short to read, are left out. Any thread.
class AuthorWikiExtract {
public:
    static constexpr int kSummaryLength = 520;
    static constexpr int kShortestSection = 30;

    // Summary and sections; the thumbnail and page are the caller's.
    static AuthorWikiExtractResult parse(const QString &extract);
    // The text trimmed, cut to 520 characters (trimmed again) followed by "..." when longer.
    static QString shortened(const QString &text);
};
