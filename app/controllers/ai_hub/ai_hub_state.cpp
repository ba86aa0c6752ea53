/*
 * Turns the hub's enums into text names and picks the input or error that belongs to the current
 * mode. modeKey() gives the string key which chatInput() and errorOf() choose by, so the three
 * must agree on the spelling.
 */
#include "app/controllers/ai_hub/ai_hub_state.h"

using namespace Qt::StringLiterals;

QString aiHubSectionName(AiHubSection section)
{
    switch (section) {
    case AiHubSection::Article:
        return u"AiHubSection.article"_s;
    case AiHubSection::Image:
        return u"AiHubSection.image"_s;
    case AiHubSection::Script:
        return u"AiHubSection.script"_s;
    }
    // Reached only by a value outside the enum; gives a null string.
    return {};
}

QString aiTextModeName(AiTextMode mode)
{
    switch (mode) {
    case AiTextMode::Article:
        return u"AiTextMode.article"_s;
    case AiTextMode::Translate:
        return u"AiTextMode.translate"_s;
    case AiTextMode::Books:
        return u"AiTextMode.books"_s;
    }
    return {};
}

QString AiHubState::modeKey() const
{
    if (section == AiHubSection::Image)
        return u"image"_s;
    if (section == AiHubSection::Script)
        return u"script"_s;
    // The text mode counts only in the Article section. Books has no key of its own and shares
    // "article".
    return textMode == AiTextMode::Translate ? u"translate"_s : u"article"_s;
}

std::optional<QString> AiHubState::errorOf(const QString &key) const
{
    if (key == u"translate"_s)
        return translationError;
    if (key == u"image"_s)
        return imageError;
    if (key == u"script"_s)
        return scriptError;
    // "article" and unknown keys both end here.
    return articleError;
}

QString AiHubState::chatInput() const
{
    const QString key = modeKey();
    if (key == u"translate"_s)
        return translationInput;
    if (key == u"image"_s)
        return imagePrompt;
    if (key == u"script"_s)
        return scriptInput;
    return articleInput;
}
