/*
 * Derives what the hub shows and permits from its state: quotas, text and image limits, the
 * banner, the counters and the settings labels. The const methods read the mode, the capability
 * and the user from m_state and change nothing in it. The capability is optional: while it is
 * absent, built-in languages, a 512 px limit and a tier worked out from the user stand in, and no
 * quota counts as used up. Text is measured in graphemes, the characters a reader sees.
 */
#include "app/controllers/ai_hub/ai_hub_allowance.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

// Only a known, used-up remainder blocks. A missing capability, an unlimited one and a missing
// count all mean "not exhausted", so the reader is not stopped for want of data. 0 or less is
// exhausted, 1 is not.
bool remainderExhausted(const std::optional<AiAssistantCapability> &capability, bool image)
{
    if (!capability || capability->isUnlimited)
        return false;
    const std::optional<qint64> &left
        = image ? capability->usage.imageRemainingToday : capability->usage.textRemainingToday;
    return left && *left <= 0;
}

} // namespace

// The order matters: the first entry is what normalizeTargetLanguage returns when this list is in
// use and the current code is not in it.
QList<AiAssistantTranslationLanguage> AiHubAllowance::builtInLanguages()
{
    return {{u"zh"_s, u"中文"_s}, {u"en"_s, u"English"_s}, {u"ru"_s, u"Орысша"_s}, {u"kk"_s, u"Қазақша"_s},
        {u"ug-arab"_s, u"Ұйғырша"_s}, {u"ky-arab"_s, u"Қырғызша"_s}, {u"uz-arab"_s, u"Өзбекше"_s}};
}

// Judges the state's target language against the capability passed in, which may differ from the
// one in the state. The comparison is exact, so "EN" does not match "en".
QString AiHubAllowance::normalizeTargetLanguage(const std::optional<AiAssistantCapability> &capability) const
{
    const QList<AiAssistantTranslationLanguage> offered = capability && !capability->translationLanguages.isEmpty()
        ? capability->translationLanguages
        : builtInLanguages();
    for (const AiAssistantTranslationLanguage &language : offered) {
        if (language.code == m_state.targetLanguage)
            return m_state.targetLanguage;
    }
    // The built-in list replaces an empty one above, so there is always a first entry.
    return offered.first().code;
}

bool AiHubAllowance::textQuotaExhausted() const
{
    return remainderExhausted(m_state.capability, false);
}

bool AiHubAllowance::imageQuotaExhausted() const
{
    return remainderExhausted(m_state.capability, true);
}

// Script mode draws on no quota; each mode other than script and image draws on the text quota.
bool AiHubAllowance::chatQuotaExhausted() const
{
    const QString key = m_state.modeKey();
    if (key == u"script"_s)
        return false;
    return key == u"image"_s ? imageQuotaExhausted() : textQuotaExhausted();
}

int AiHubAllowance::imageMaxDimensionPx() const
{
    const qint64 maximum = m_state.capability && m_state.capability->limits.imageMaxDimensionPx
        ? *m_state.capability->limits.imageMaxDimensionPx
        : 512;
    // A server value of 1024 gives 512, 32 gives 64 and 256 stays. Clamping in 64 bits before the
    // cast keeps a huge value from overflowing int.
    return int(std::clamp<qint64>(maximum, 64, 512));
}

// Limits the chosen size on reading and leaves the choice itself alone: 512 chosen under a maximum
// of 256 gives 256, and 512 again once the maximum rises.
int AiHubAllowance::effectiveImageDimensionPx() const
{
    return std::clamp(m_state.imageDimensionPx, 64, imageMaxDimensionPx());
}

QList<AiAssistantTranslationLanguage> AiHubAllowance::translationLanguages() const
{
    if (m_state.capability && !m_state.capability->translationLanguages.isEmpty())
        return m_state.capability->translationLanguages;
    return builtInLanguages();
}

QString AiHubAllowance::chatHint() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s)
        return AiHubTexts::hintTranslate;
    if (key == u"image"_s)
        return AiHubTexts::hintImage;
    if (key == u"script"_s)
        return AiHubTexts::hintScript;
    // Article is the fallback for any key not named above.
    return AiHubTexts::hintArticle;
}

// A tier from the server that is not blank wins; otherwise the user decides, and an editor ranks
// as "admin" just as an administrator does.
QString AiHubAllowance::effectiveTier() const
{
    if (m_state.capability) {
        const QString tier = m_state.capability->tier.trimmed();
        if (!tier.isEmpty())
            return tier;
    }
    const std::optional<UserModel> &user = m_state.user;
    if (!user || !user->isLoggedIn())
        return u"guest"_s;
    return user->isAdmin() || user->isEditor() ? u"admin"_s : u"registered"_s;
}

// With a capability, the admin label hangs on isUnlimited; without one, on the tier worked out
// from the user.
QString AiHubAllowance::tierLabel(const std::optional<AiAssistantCapability> &capability) const
{
    QString tier;
    if (capability) {
        if (capability->isUnlimited)
            return AiHubTexts::tierAdmin;
        tier = capability->tier;
    } else {
        tier = effectiveTier();
        if (tier == u"admin"_s)
            return AiHubTexts::tierAdmin;
    }
    return tier == u"registered"_s ? AiHubTexts::tierRegistered : AiHubTexts::tierGuest;
}

QString AiHubAllowance::capabilitySummary() const
{
    const std::optional<AiAssistantCapability> &capability = m_state.capability;
    if (!capability)
        return AiHubTexts::summaryNoCapability;
    // Stays empty when no reset time is known, so the additions below then change nothing.
    QString reset;
    if (const std::optional<QDateTime> &at = capability->usage.resetAtUtc)
        reset = AiHubTexts::resetClause + at->toLocalTime().toString(u"HH:mm"_s) + u"."_s;
    if (capability->isUnlimited)
        return AiHubTexts::summaryUnlimited + reset;
    const QString tier = effectiveTier();
    if (tier == u"guest"_s)
        return AiHubTexts::summaryGuest + reset;
    if (tier == u"registered"_s)
        return AiHubTexts::summaryRegistered + reset;
    // Here the clause stands alone instead of following a sentence, so its first character is
    // dropped; an empty clause stays empty.
    return reset.mid(1);
}

AiHubBanner AiHubAllowance::banner() const
{
    AiHubBanner banner;
    banner.summary = capabilitySummary();
    banner.refreshing = m_state.refreshingHub;
    const std::optional<AiAssistantCapability> &capability = m_state.capability;
    const auto count = [](const std::optional<qint64> &value) { return QString::number(value.value_or(0)); };
    banner.pills.append({u"tier"_s, AiHubTexts::tierPill + tierLabel(capability)});
    if (!capability) {
        banner.pills.append({u"text"_s, AiHubTexts::textPill + AiHubTexts::unknownCount});
        banner.pills.append({u"image"_s, AiHubTexts::imagePill + AiHubTexts::unknownCount});
    } else if (capability->isUnlimited) {
        banner.pills.append({u"text"_s, AiHubTexts::textPill + AiHubTexts::unlimited});
        banner.pills.append({u"image"_s, AiHubTexts::imagePill + AiHubTexts::unlimited});
    } else {
        // Used over limit: 3 used of 20 shows as "3/20".
        banner.pills.append({u"text"_s,
            AiHubTexts::textPill + QString::number(capability->usage.textUsedToday) + u"/"_s
                + count(capability->limits.textDailyLimit)});
        banner.pills.append({u"image"_s,
            AiHubTexts::imagePill + QString::number(capability->usage.imageUsedToday) + u"/"_s
                + count(capability->limits.imageDailyLimit)});
    }
    // This pill and the next depend on the limits alone, so an unlimited capability can show them
    // too.
    if (capability && capability->limits.textMaxCharacters)
        banner.pills.append(
            {u"limit"_s, AiHubTexts::textLimitPill + QString::number(*capability->limits.textMaxCharacters)});
    if (capability && capability->limits.imageMaxDimensionPx)
        banner.pills.append({u"size"_s,
            AiHubTexts::imageSizePill + QString::number(*capability->limits.imageMaxDimensionPx) + u"px"_s});
    const QString tier = effectiveTier();
    // A guest gets both buttons and a registered reader only the refresh; any other tier, such as
    // "admin", gets neither.
    banner.showSignIn = tier == u"guest"_s;
    banner.showRefresh = tier == u"guest"_s || tier == u"registered"_s;
    return banner;
}

// A maximum of 512 gives 256 and 512, a maximum of 256 gives one entry, and 128 gives only 128, so
// no option exceeds the maximum.
QList<int> AiHubAllowance::imageDimensionOptions() const
{
    const int maximum = imageMaxDimensionPx();
    QList<int> options;
    if (maximum >= 256)
        options << 256;
    if (!options.contains(maximum))
        options << maximum;
    std::sort(options.begin(), options.end());
    return options;
}

// None means that no character limit applies, either because the mode has none or because the
// server gave none. A negative limit becomes 0 and one beyond int becomes INT_MAX.
std::optional<int> AiHubAllowance::textMaxCharacters() const
{
    const QString key = m_state.modeKey();
    if (key != u"article"_s && key != u"translate"_s)
        return std::nullopt;
    if (!m_state.capability || !m_state.capability->limits.textMaxCharacters)
        return std::nullopt;
    return int(std::clamp<qint64>(*m_state.capability->limits.textMaxCharacters, 0, INT_MAX));
}

// The ellipsis stands for a capability that is not there yet. A missing remainder shows as
// endless, in step with remainderExhausted, which does not block on it, and a negative one shows
// as 0.
QString AiHubAllowance::requestsRemainingText() const
{
    const QString key = m_state.modeKey();
    if (key == u"script"_s)
        return u"∞"_s;
    if (!m_state.capability)
        return u"…"_s;
    if (m_state.capability->isUnlimited)
        return u"∞"_s;
    const std::optional<qint64> remaining = key == u"image"_s ? m_state.capability->usage.imageRemainingToday
                                                              : m_state.capability->usage.textRemainingToday;
    if (!remaining)
        return u"∞"_s;
    return QString::number(std::max<qint64>(*remaining, 0));
}

std::optional<int> AiHubAllowance::charactersRemaining(const QString &input) const
{
    const std::optional<int> limit = textMaxCharacters();
    if (!limit)
        return std::nullopt;
    // With a limit of 100, an input of 120 graphemes gives -20, which becomes 0. The limit is
    // never negative, as std::clamp needs its bounds in order.
    return std::clamp(*limit - graphemeCount(input), 0, *limit);
}

QString AiHubAllowance::sendCounterLabel(const QString &input) const
{
    QString label = AiHubTexts::requestsLeft + requestsRemainingText() + u"."_s;
    if (const std::optional<int> characters = charactersRemaining(input))
        label += AiHubTexts::charactersLeft + QString::number(*characters) + u"."_s;
    return label;
}

std::optional<QString> AiHubAllowance::settingsLabel() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s) {
        QString label;
        for (const AiAssistantTranslationLanguage &language : translationLanguages()) {
            if (language.code == m_state.targetLanguage)
                label = language.label;
        }
        // An unknown code shows as it stands.
        return AiHubTexts::settingsTranslate + (label.isEmpty() ? m_state.targetLanguage : label);
    }
    // Shows the size after limiting, not the one chosen.
    if (key == u"image"_s)
        return AiHubTexts::settingsImage + QString::number(effectiveImageDimensionPx()) + AiHubTexts::settingsImageTail;
    if (key == u"script"_s)
        return m_state.scriptDirection == ScriptDirection::KyrToZaze ? AiHubTexts::kyrToZaze : AiHubTexts::zazeToKyr;
    return std::nullopt;
}

// Covers the same three modes as settingsLabel, so title and label are present or absent together;
// a new mode with settings belongs in both.
std::optional<QString> AiHubAllowance::settingsTitle() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s)
        return AiHubTexts::titleTranslate;
    if (key == u"image"_s)
        return AiHubTexts::titleImage;
    if (key == u"script"_s)
        return AiHubTexts::titleScript;
    return std::nullopt;
}

// The finder starts at position 0, so each step closes one grapheme. A letter with a combining
// accent counts as 1, though QString::size() gives 2, and an empty text counts as 0.
int AiHubAllowance::graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Cuts only at a grapheme boundary, so no accent or surrogate pair is torn apart. For "abc" and a
// limit of 2, the second boundary is at 2 and "ab" comes back; a text within the limit returns
// whole.
QString AiHubAllowance::clipToGraphemes(const QString &text, int limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        if (++count == limit)
            return text.left(end);
    }
    return text;
}
