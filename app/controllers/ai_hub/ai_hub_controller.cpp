#include "app/controllers/ai_hub/ai_hub_controller.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/script_conversion/script_conversion_api_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"

#include <QTimeZone>
#include <algorithm>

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

AiHubServices::AiHubServices() = default;
AiHubServices::~AiHubServices()
{
    dispose();
}
AiHubServices::AiHubServices(AiHubServices &&) noexcept = default;
AiHubServices &AiHubServices::operator=(AiHubServices &&) noexcept = default;

void AiHubServices::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (assistant)
        assistant->dispose();
    if (images)
        images->dispose();
    if (books)
        books->dispose();
    if (scripts)
        scripts->dispose();
    if (users)
        users->dispose();
}

AiHubController::AiHubController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_clock(*m_deps.clock)
    , m_services(std::move(m_deps.services))
{
}

AiHubController::~AiHubController()
{
    dispose();
}

void AiHubController::start()
{
    followVoice();
    GlobalErrorHandler::startGuarded(refreshHubData(true));
}

void AiHubController::followVoice()
{
    AiVoiceInputController *voice = m_deps.voice;
    if (!voice || m_voiceListener)
        return;
    m_state.seenVoiceTranscriptRevision = voice->transcriptRevision();
    m_state.seenVoiceCaptureCount = voice->savedCaptureCount();
    m_voiceListener = connect(voice, &AiVoiceInputController::changed, this, &AiHubController::onVoiceInput);
    GlobalErrorHandler::startGuarded(voice->initializeNotes());
}

void AiHubController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_voiceListener);
    m_poll.cancel();
    m_bookPoll.cancel();
    m_state.assistantJobsPolling = false;
    m_state.bookJobsPolling = false;
    // A pending step holds the services until it ends (they are disposed with the last holder); it finds the hub
    // disposed and changes nothing.
    m_services.reset();
}

void AiHubController::updateState(const std::function<void(AiHubState &)> &change)
{
    if (m_disposed)
        return;
    change(m_state);
    ++m_state.stateRevision;
    emit changed();
}

void AiHubController::setChatInput(QString text)
{
    updateState([&](AiHubState &state) {
        const QString key = state.modeKey();
        if (key == u"translate"_s)
            state.translationInput = text;
        else if (key == u"image"_s)
            state.imagePrompt = text;
        else if (key == u"script"_s)
            state.scriptInput = text;
        else
            state.articleInput = text;
    });
}

void AiHubController::showNotice(const QString &text, bool isError)
{
    if (!m_disposed)
        emit notice(text, isError);
}

bool AiHubController::voiceIdle() const
{
    return !m_deps.voice || m_deps.voice->phase() == AiVoicePhase::Idle;
}

void AiHubController::cancelVoice()
{
    if (m_disposed || voiceIdle() || m_deps.voice->phase() == AiVoicePhase::Cancelling)
        return;
    GlobalErrorHandler::startGuarded(m_deps.voice->cancel());
}

QString AiHubController::formatError(const std::exception_ptr &error, const QString &fallback)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const AuthRequiredException &) {
        return AiHubTexts::accessRefused;
    } catch (const UserError &failure) {
        text = failure.message();
    } catch (const std::exception &failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    text = text.trimmed();
    for (const QString &prefix : {u"Exception:"_s, u"HttpException:"_s}) {
        if (text.startsWith(prefix))
            text = text.mid(prefix.size()).trimmed();
    }
    return text.isEmpty() ? fallback : text;
}

QCoro::Task<> AiHubController::refreshHubData(bool initialLoad)
{
    updateState([&](AiHubState &state) {
        if (initialLoad)
            state.loadingInitial = true;
        state.refreshingHub = true;
        state.capabilityError.reset();
    });
    if (m_disposed)
        co_return;
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    std::optional<UserModel> user = m_state.user;
    try {
        user = co_await services->users->loadLocalUserData();
        std::optional<UserModel> current = co_await services->users->getCurrentUser();
        if (current)
            user = std::move(current);
        else
            user = co_await services->users->loadLocalUserData();
    } catch (...) {
        // The last record taken stays.
    }
    if (!self || m_disposed)
        co_return;
    std::optional<AiAssistantCapability> capability = m_state.capability;
    std::optional<QString> capabilityError;
    try {
        capability = co_await services->assistant->fetchCapabilities();
    } catch (...) {
        capabilityError = formatError(std::current_exception(), AiHubTexts::capabilityFailed);
    }
    if (!self || m_disposed)
        co_return;
    updateState([&](AiHubState &state) {
        state.user = user;
        state.capability = capability;
        state.targetLanguage = normalizeTargetLanguage(capability);
        if (!canManageBookTranslations() && state.textMode == AiTextMode::Books)
            state.textMode = AiTextMode::Article;
        state.loadingInitial = false;
        state.refreshingHub = false;
        state.capabilityError = capabilityError;
    });
    if (canManageBookTranslations()) {
        GlobalErrorHandler::startGuarded(refreshBookWorkflowData(true));
    } else {
        m_bookPoll.cancel();
        m_state.bookJobsPolling = false;
        if (!m_state.bookSearchResults.isEmpty() || !m_state.bookJobs.isEmpty() || !m_state.bookTopics.isEmpty()) {
            updateState([](AiHubState &state) {
                state.bookSearchResults.clear();
                state.selectedBookResult.reset();
                state.bookJobs.clear();
                state.bookTopics.clear();
                state.selectedBookTopic.reset();
                state.bookSearchError.reset();
                state.bookJobsError.reset();
            });
        }
    }
    GlobalErrorHandler::startGuarded(refreshTranslationJobs(true));
}

QCoro::Task<> AiHubController::openLogin()
{
    if (!m_deps.openSignIn)
        co_return;
    QPointer<AiHubController> self = this;
    const bool signedIn = co_await m_deps.openSignIn();
    if (signedIn && self && !m_disposed)
        co_await refreshHubData();
}

QList<AiAssistantTranslationLanguage> AiHubController::builtInLanguages()
{
    return {{u"zh"_s, u"中文"_s}, {u"en"_s, u"English"_s}, {u"ru"_s, u"Орысша"_s}, {u"kk"_s, u"Қазақша"_s},
        {u"ug-arab"_s, u"Ұйғырша"_s}, {u"ky-arab"_s, u"Қырғызша"_s}, {u"uz-arab"_s, u"Өзбекше"_s}};
}

QString AiHubController::normalizeTargetLanguage(const std::optional<AiAssistantCapability> &capability) const
{
    const QList<AiAssistantTranslationLanguage> offered = capability && !capability->translationLanguages.isEmpty()
        ? capability->translationLanguages
        : builtInLanguages();
    for (const AiAssistantTranslationLanguage &language : offered) {
        if (language.code == m_state.targetLanguage)
            return m_state.targetLanguage;
    }
    return offered.first().code;
}

namespace {

bool remainderExhausted(const std::optional<AiAssistantCapability> &capability, bool image)
{
    if (!capability || capability->isUnlimited)
        return false;
    const std::optional<qint64> &left
        = image ? capability->usage.imageRemainingToday : capability->usage.textRemainingToday;
    return left && *left <= 0;
}

} // namespace

bool AiHubController::textQuotaExhausted() const
{
    return remainderExhausted(m_state.capability, false);
}

bool AiHubController::imageQuotaExhausted() const
{
    return remainderExhausted(m_state.capability, true);
}

bool AiHubController::chatQuotaExhausted() const
{
    const QString key = m_state.modeKey();
    if (key == u"script"_s)
        return false;
    return key == u"image"_s ? imageQuotaExhausted() : textQuotaExhausted();
}

int AiHubController::imageMaxDimensionPx() const
{
    const qint64 maximum = m_state.capability && m_state.capability->limits.imageMaxDimensionPx
        ? *m_state.capability->limits.imageMaxDimensionPx
        : 512;
    return int(std::clamp<qint64>(maximum, 64, 512));
}

int AiHubController::effectiveImageDimensionPx() const
{
    return std::clamp(m_state.imageDimensionPx, 64, imageMaxDimensionPx());
}

QList<AiAssistantTranslationLanguage> AiHubController::translationLanguages() const
{
    if (m_state.capability && !m_state.capability->translationLanguages.isEmpty())
        return m_state.capability->translationLanguages;
    return builtInLanguages();
}

QString AiHubController::chatHint() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s)
        return AiHubTexts::hintTranslate;
    if (key == u"image"_s)
        return AiHubTexts::hintImage;
    if (key == u"script"_s)
        return AiHubTexts::hintScript;
    return AiHubTexts::hintArticle;
}

std::optional<QString> AiHubController::chatError() const
{
    return m_state.errorOf(m_state.modeKey());
}

QString AiHubController::effectiveTier() const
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

QString AiHubController::tierLabel(const std::optional<AiAssistantCapability> &capability) const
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

QString AiHubController::capabilitySummary() const
{
    const std::optional<AiAssistantCapability> &capability = m_state.capability;
    if (!capability)
        return AiHubTexts::summaryNoCapability;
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
    return reset.mid(1);
}

AiHubBanner AiHubController::banner() const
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
        banner.pills.append({u"text"_s,
            AiHubTexts::textPill + QString::number(capability->usage.textUsedToday) + u"/"_s
                + count(capability->limits.textDailyLimit)});
        banner.pills.append({u"image"_s,
            AiHubTexts::imagePill + QString::number(capability->usage.imageUsedToday) + u"/"_s
                + count(capability->limits.imageDailyLimit)});
    }
    if (capability && capability->limits.textMaxCharacters)
        banner.pills.append(
            {u"limit"_s, AiHubTexts::textLimitPill + QString::number(*capability->limits.textMaxCharacters)});
    if (capability && capability->limits.imageMaxDimensionPx)
        banner.pills.append({u"size"_s,
            AiHubTexts::imageSizePill + QString::number(*capability->limits.imageMaxDimensionPx) + u"px"_s});
    const QString tier = effectiveTier();
    banner.showSignIn = tier == u"guest"_s;
    banner.showRefresh = tier == u"guest"_s || tier == u"registered"_s;
    return banner;
}
