#include "app/controllers/support/support_failure_text.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/account/auth_required_exception.h"

#include <QRegularExpression>

QString supportFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserError &error) {
        return error.message();
    } catch (const std::exception &error) {
        static const QRegularExpression typeWord(QStringLiteral("^(?:Exception|FormatException):\\s*"));
        QString text = QString::fromUtf8(error.what());
        text.remove(typeWord);
        return sanitizeUserVisibleError(text);
    } catch (...) {
        return sanitizeUserVisibleError(QString());
    }
}

bool isSignInFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AuthRequiredException &) {
        return true;
    } catch (...) {
        return false;
    }
}
