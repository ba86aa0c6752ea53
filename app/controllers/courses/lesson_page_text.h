#pragma once

#include <QList>
#include <QString>
#include <optional>

// How the lesson page turns a lesson's simple HTML into headings and paragraphs, and the values its information
// card and player panel show. Widget-free, so the rules are tested without pixels.
namespace lessonPageText {

// One block of the lesson text.
struct Block {
    bool heading = false;
    QString text;
    bool operator==(const Block &) const = default;
};

// Line-break, paragraph and heading tags become line breaks (a heading also "## "), every other tag goes, entities
// are decoded, runs of three or more line breaks become one blank line, and the result is trimmed.
QString processRichText(const QString &text);
// The named entities in a fixed order ("&amp;" before the numeric references), then decimal and hexadecimal
// references. A reference that does not name a character (0, a surrogate, past 10FFFF, or too long) stays as written.
QString decodeHtmlEntities(const QString &text);
// The processed text split at blank lines; blank pieces dropped, each piece trimmed and made a heading or a paragraph.
QList<Block> richTextBlocks(const QString &text);
// A piece starting with "#" or "**" is a heading without its leading "#"s and without any "**".
Block buildParagraph(const QString &piece);

// The duration row's value: whole minutes, halves upwards, and " минут"; none without a duration.
std::optional<QString> durationText(std::optional<int> seconds);
// "Видео" for a video lesson in any case, else "Аудио".
QString typeText(const std::optional<QString> &contentType);

// The height bounds of the player panel.
struct CardBounds {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const CardBounds &) const = default;
};
CardBounds playerCardBounds(bool accessDenied, bool hasError, bool minimized);

} // namespace lessonPageText
