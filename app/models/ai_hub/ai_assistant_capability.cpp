/*
 * Turns the assistant's quota answer into value records without ever rejecting it as a whole.
 * AiAssistantCapability::fromJson reads the outer object and hands the nested limits and usage to
 * their own readers, which return defaults for a non-object. Each count passes through readCount,
 * so ceilings and usage follow the same number rules.
 */
#include "app/models/ai_hub/ai_assistant_capability.h"

namespace {

std::optional<qint64> countOf(const ordered_json &object, std::string_view key)
{
    return AiAssistantCapability::readCount(json::findAny(object, {key}));
}

QString trimmedText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::findAny(object, {key});
    return value ? json::toString(*value).value_or(QString()).trimmed() : QString();
}

} // namespace

std::optional<qint64> AiAssistantCapability::readCount(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    // Tested before the signed case because is_number_integer() is also true for unsigned values.
    // A count above 9223372036854775807 would turn negative in qint64, so it reads as none.
    if (value->is_number_unsigned())
        return value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())
            ? std::nullopt
            : std::optional<qint64>(qint64(value->get<quint64>()));
    if (value->is_number_integer())
        return value->get<qint64>();
    const std::optional<QString> text = json::toString(*value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text must be a whole integer within the qint64 range: " 12 " gives 12, while "12 left"
    // clears ok and gives none.
    const qint64 parsed = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

AiAssistantLimitSnapshot AiAssistantLimitSnapshot::fromJson(const ordered_json &object)
{
    AiAssistantLimitSnapshot limits;
    if (!object.is_object())
        return limits;
    limits.textDailyLimit = countOf(object, "textDailyLimit");
    limits.textMaxCharacters = countOf(object, "textMaxCharacters");
    limits.imageDailyLimit = countOf(object, "imageDailyLimit");
    limits.imageMaxDimensionPx = countOf(object, "imageMaxDimensionPx");
    return limits;
}

AiAssistantUsageSnapshot AiAssistantUsageSnapshot::fromJson(const ordered_json &object)
{
    AiAssistantUsageSnapshot usage;
    if (!object.is_object())
        return usage;
    // A missing used count becomes 0, but a missing remaining count stays none, since 0 there
    // would read as an exhausted quota.
    usage.textUsedToday = countOf(object, "textUsedToday").value_or(0);
    usage.textRemainingToday = countOf(object, "textRemainingToday");
    usage.imageUsedToday = countOf(object, "imageUsedToday").value_or(0);
    usage.imageRemainingToday = countOf(object, "imageRemainingToday");
    if (const ordered_json *reset = json::findAny(object, {"resetAtUtc"}))
        usage.resetAtUtc = json::parseIsoTime(json::toString(*reset).value_or(QString()));
    return usage;
}

AiAssistantCapability AiAssistantCapability::fromJson(const ordered_json &object)
{
    AiAssistantCapability capability;
    if (!object.is_object())
        return capability;
    // A blank tier is skipped so that the default "guest" survives.
    if (const QString tier = trimmedText(object, "tier"); !tier.isEmpty())
        capability.tier = tier;
    // Only the JSON boolean true lifts the limit; the text "true" or the number 1 leaves it false.
    const ordered_json *unlimited = json::findAny(object, {"isUnlimited"});
    capability.isUnlimited = unlimited && unlimited->is_boolean() && unlimited->get<bool>();
    if (const ordered_json *limits = json::findAny(object, {"limits"}))
        capability.limits = AiAssistantLimitSnapshot::fromJson(*limits);
    if (const ordered_json *usage = json::findAny(object, {"usage"}))
        capability.usage = AiAssistantUsageSnapshot::fromJson(*usage);
    if (const ordered_json *languages = json::findAny(object, {"translationLanguages"});
        languages && languages->is_array()) {
        for (const ordered_json &item : *languages) {
            if (!item.is_object())
                continue;
            AiAssistantTranslationLanguage language {trimmedText(item, "code"), trimmedText(item, "label")};
            // A language needs both a code and a label to be kept; the others are dropped and the
            // server's order is preserved.
            if (!language.code.isEmpty() && !language.label.isEmpty())
                capability.translationLanguages.append(language);
        }
    }
    return capability;
}
