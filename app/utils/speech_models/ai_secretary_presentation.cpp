/*
 * Turns raw failure and progress texts into fixed Kazakh sentences by searching them for key
 * words. Both error overloads end in the text version, where the first matching group wins, so the
 * order of the checks is part of the result. Text that matches nothing still gets a general
 * sentence.
 */
#include "app/utils/speech_models/ai_secretary_presentation.h"

#include "app/utils/errors/user_error.h"
#include "app/utils/text/ecma_regex.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString AiSecretaryPresentation::error(const QString &text)
{
    // The key words are compared with lower-cased text, so new ones have to be written in lower
    // case.
    const QString lower = text.toLower();
    const auto containsAny = [&lower](std::initializer_list<QStringView> parts) {
        return std::any_of(parts.begin(), parts.end(), [&lower](QStringView part) { return lower.contains(part); });
    };
    if (containsAny({u"аккаунт", u"кіріңіз"}))
        return u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s;
    if (containsAny({u"жады", u"memory", u"bad_alloc", u"oom"}))
        return u"Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз."_s;
    // Both words are required: a text that only mentions the microphone falls through to the later
    // checks.
    if (lower.contains(u"микрофон") && lower.contains(u"рұқсат"))
        return u"Микрофонға рұқсат беріп, қайта көріңіз."_s;
    if (containsAny({u"интернет", u"network", u"socket"}))
        return u"Интернет байланысын тексеріп, қайта көріңіз."_s;
    if (lower.contains(u"сөйлеу дыбысы анықталмады"))
        return u"Сөйлеу дыбысы анықталмады. Қайта сөйлеп көріңіз."_s;
    if (containsAny({u"тоқтатылды", u"terminate flag"}))
        return u"Өңдеу тоқтатылды."_s;
    return u"Дыбысты өңдеу сәтсіз аяқталды. Қайта көріңіз."_s;
}

QString AiSecretaryPresentation::error(const std::exception &failure)
{
    // A UserError gives its own message; other exceptions have their what() text read as UTF-8.
    if (const auto *userError = dynamic_cast<const UserError *>(&failure))
        return error(userError->message());
    return error(QString::fromUtf8(failure.what()));
}

QString AiSecretaryPresentation::status(const QString &message)
{
    static const EcmaRegex percentage(u"\\b\\d{1,3}%");
    const std::optional<EcmaRegex::Match> found = percentage.match(message);
    // The leading space belongs to the suffix, so a message without a percentage leaves no
    // trailing blank.
    const QString suffix = found ? u' ' + found->captured() : QString();
    const QString lower = message.toLower();
    const bool loading = lower.contains(u"жүкт");
    if (loading && lower.contains(u"модел"))
        return u"Модель құрылғыға жүктелуде…"_s + suffix;
    // Without a word for loading, saving or installing, the step counts as processing and a
    // reported percentage is dropped.
    if (!loading && !lower.contains(u"сақтал") && !lower.contains(u"орнат"))
        return u"Дыбыс өңделуде…"_s;
    return u"Дайындалуда…"_s + suffix;
}
