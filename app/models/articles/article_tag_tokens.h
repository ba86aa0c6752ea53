#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Categories, tags and types of an article as canonical upper-case tag tokens: from plain text, separated lists,
// "[!TAG]" markers and JSON lists.
namespace ArticleTagTokens {

// The tokens of all the values, each once, in order of first appearance.
QStringList collectUniqueTokens(const std::vector<std::optional<QString>> &values);
void collectTagTokensFromText(const QString &text, QStringList &tokens);
void collectTagTokensFromDynamic(const ordered_json &value, QStringList &tokens);

} // namespace ArticleTagTokens
