/*
 * Turns a failed answer of the AI assistant into the one sentence the user sees.
 * failedAnswerMessage reads the body as a JSON object, then as an HTML page, then as plain text,
 * and falls back to the status's fixed sentence where the server's words are missing, generic or
 * not in the reader's scripts. Server text that is kept passes through sanitizeUserVisibleError.
 * The helpers hold no state, so calls do not depend on each other.
 */
#include "app/services/ai_hub/ai_assistant_errors.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/ai_hub/ai_assistant_texts.h"
#include "app/utils/json/json.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Counts UTF-16 units, not bytes: a plain-text body of 300 is cut to its first 260.
constexpr qsizetype kBodyCut = 260;

QString memberText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::findAny(object, {key});
    return value ? json::toString(*value).value_or(QString()).trimmed() : QString();
}

// The sentence for a server that failed to start a job on path, in place of its generic internal error.
std::optional<QString> jobStartMessage(const QString &path)
{
    const QString lower = path.trimmed().toLower();
    if (lower.startsWith(u"/api/ai-assistant/article-jobs"_s))
        return AiAssistantTexts::articleJobNotStarted;
    if (lower.startsWith(u"/api/ai-assistant/translate-jobs"_s) || lower.startsWith(u"/api/ai-assistant/jobs"_s))
        return AiAssistantTexts::jobNotStarted;
    return std::nullopt;
}

// Looks for either wording anywhere in the lower-cased message, so capitals and text around the
// phrase do not matter.
bool isGenericInternalError(const QString &message)
{
    const QString lower = message.toLower();
    return lower.contains(u"сұранысты өңдеу кезінде ішкі қате болды"_s)
        || lower.contains(u"сұрауыңызды өңдеу кезінде ішкі қате болды"_s);
}

// A sentence in the reader's scripts (Cyrillic or Arabic letters); a server's bare English or technical text is not.
bool forTheReader(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isLetter() && (c.script() == QChar::Script_Cyrillic || c.script() == QChar::Script_Arabic);
    });
}

QString fallbackFor(int status)
{
    return aiAssistantErrors::statusMessage(status).value_or(AiAssistantTexts::unavailable);
}

} // namespace

namespace aiAssistantErrors {

std::optional<QString> statusMessage(int status)
{
    switch (status) {
    case 400:
        return u"AI сұранысы қате жіберілді."_s;
    case 401:
        return u"AI қолдану үшін аккаунтқа қайта кіріңіз."_s;
    case 403:
        return u"AI құралын қолдануға рұқсат жоқ."_s;
    case 404:
        return u"AI аударма қызметі табылмады."_s;
    case 429:
        return u"AI сұранысы тым жиі жіберілді. Сәлден кейін қайта көріңіз."_s;
    case 500:
        return u"AI сервисінде ішкі қате пайда болды."_s;
    case 504:
        return u"AI сервисінен жауап кешікті (504). Мәтінді қысқартып немесе сәлден кейін қайта көріңіз."_s;
    default:
        break;
    }
    // 500 and 504 have returned above; 502 puts its number into this sentence, while 418 falls
    // through to none.
    if (status >= 500)
        return u"AI сервисі уақытша қолжетімсіз (%1). Сәлден кейін қайта көріңіз."_s.arg(status);
    return std::nullopt;
}

QString failedAnswerMessage(int status, const QByteArray &body, const QString &path)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return statusMessage(status).value_or(AiAssistantTexts::failedStatus.arg(status));
    const std::optional<ordered_json> root = json::parse(text.toStdString());
    if (root && root->is_object()) {
        const QString message = memberText(*root, "message");
        // Comes before the general handling because the generic phrase is itself Cyrillic and
        // would pass forTheReader. A 500 on an article-jobs path reads articleJobNotStarted; on a
        // path without a job sentence it reads the text for 500.
        if (!message.isEmpty() && status >= 500 && isGenericInternalError(message))
            return sanitizeUserVisibleError(jobStartMessage(path).value_or(fallbackFor(status)));
        QString shown = message;
        for (const char *key : {"error", "detail"}) {
            if (shown.isEmpty())
                shown = memberText(*root, key);
        }
        if (shown.isEmpty())
            shown = AiAssistantTexts::failedStatus.arg(status);
        // failedStatus is Cyrillic and passes, so an empty object with status 418 still shows its
        // number; {"message":"Not found"} with 404 gives the 404 sentence.
        if (!forTheReader(shown))
            return fallbackFor(status);
        return sanitizeUserVisibleError(shown, fallbackFor(status));
    }
    // Tested before the script check, since a page with Cyrillic text and a 4xx status would
    // otherwise be shown as markup.
    if (json::looksLikeHtml(body.toStdString()))
        return statusMessage(status).value_or(AiAssistantTexts::htmlErrorPage);
    if (status >= 500 || !forTheReader(text))
        return fallbackFor(status);
    return sanitizeUserVisibleError(text.size() > kBodyCut ? text.left(kBodyCut) : text, fallbackFor(status));
}

} // namespace aiAssistantErrors
