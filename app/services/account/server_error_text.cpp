// The texts of failed server answers, which the sign-in flows and the account deletion share.
#include "app/services/account/server_error_text.h"

#include "app/models/account/user_model.h"
#include "app/services/account/user_service_texts.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxPlainErrorLength = 220;

// The value as trimmed text; none for null and for a blank text.
std::optional<QString> nonBlankText(const ordered_json &value)
{
    const QString text = UserModel::textOf(value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isUninformativeTitle(const QString &title)
{
    const QString lower = title.toLower();
    return lower == u"one or more validation errors occurred." || lower == u"validation failed"
        || lower == u"bad request";
}

// The message a JSON error answer carries: the first field message of a validation problem, else its message,
// error, detail or an informative title; for a list, its first element.
std::optional<QString> messageOfErrorAnswer(const ordered_json &root)
{
    if (root.is_array())
        return root.empty() ? std::nullopt : nonBlankText(root.front());
    if (!root.is_object())
        return std::nullopt;
    if (const auto errors = root.find("errors"); errors != root.end() && errors->is_object()) {
        // An empty list, or one that starts with a blank message, says nothing: the next field may.
        for (const auto &[field, messages] : errors->items()) {
            const std::optional<QString> text = messages.is_array()
                ? (messages.empty() ? std::nullopt : nonBlankText(messages.front()))
                : nonBlankText(messages);
            if (text)
                return text;
        }
    }
    for (const char *key : {"message", "error", "detail", "title"}) {
        const auto it = root.find(key);
        if (it == root.end())
            continue;
        const std::optional<QString> text = nonBlankText(*it);
        if (text && !(std::string_view(key) == "title" && isUninformativeTitle(*text)))
            return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ServerErrorText::parseErrorMessage(const QString &body, int status)
{
    const QString text = body.trimmed();
    if (text.isEmpty() || looksLikeHtml(text))
        return statusToFriendlyMessage(status);
    if (const std::optional<ordered_json> root = json::parse(text.toStdString())) {
        if (std::optional<QString> message = messageOfErrorAnswer(*root))
            return message;
    }
    if (status >= 500)
        return statusToFriendlyMessage(status);
    return text.size() > kMaxPlainErrorLength ? text.left(kMaxPlainErrorLength) : text;
}

std::optional<QString> ServerErrorText::statusToFriendlyMessage(int status)
{
    switch (status) {
    case 400:
        return UserServiceTexts::badRequest;
    case 401:
        return UserServiceTexts::unauthorized;
    case 403:
        return UserServiceTexts::forbidden;
    case 404:
        return UserServiceTexts::notFound;
    case 409:
        return UserServiceTexts::conflict;
    case 429:
        return UserServiceTexts::tooManyRequests;
    case 500:
        return UserServiceTexts::internalServerError;
    case 502:
        return UserServiceTexts::badGateway;
    case 503:
        return UserServiceTexts::serviceUnavailable;
    case 504:
        return UserServiceTexts::gatewayTimeout;
    default:
        break;
    }
    if (status >= 500)
        return UserServiceTexts::serverUnavailable(status);
    return std::nullopt;
}

bool ServerErrorText::looksLikeHtml(const QString &text)
{
    return json::looksLikeHtml(text.toStdString());
}

QString ServerErrorText::ofFailure(const std::exception &error)
{
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message();
    return QString::fromUtf8(error.what());
}
