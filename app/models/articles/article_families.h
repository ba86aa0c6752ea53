#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// Article families: general articles, stories and current affairs, inferred from the category, type and tag
// tokens through fixed word sets.
namespace ArticleFamilies {

// The family of an article from its tokens: "general", "story" or "current_affairs".
QString resolveArticleFamily(
    const QStringList &categoryTokens, const QStringList &tagTokens, const QStringList &typeTokens);
// A free text naming a family (English or Kazakh, any case and spacing) as a family key.
QString normalizeFamilyKey(const QString &text);

// The word sets, as canonical tag tokens.
QSet<QString> buildNormalizedTokenSet(std::initializer_list<const char16_t *> words);
const QSet<QString> &generalArticleFamilyTokens();
const QSet<QString> &storyArticleFamilyTokens();
const QSet<QString> &strictCurrentAffairsArticleFamilyTokens();
const QSet<QString> &weakCurrentAffairsArticleFamilyTokens();
// Type words that say nothing of the family (article, post, content, news).
const QSet<QString> &genericArticleTypeTokens();
const QSet<QString> &specialArticleTokens();

bool containsAnyToken(const QStringList &tokens, const QSet<QString> &set);
bool hasStoryFamilySignal(const QStringList &tokens);
bool hasGeneralFamilySignal(const QStringList &tokens);
bool hasStrictCurrentAffairsFamilySignal(const QStringList &tokens);
bool hasWeakCurrentAffairsFamilySignal(const QStringList &tokens);
std::optional<QString> resolveConflictWithinSource(const QStringList &tokens);

} // namespace ArticleFamilies
