#include "app/controllers/support/support_failure_text.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/support/support_texts.h"

#include <QDebug>

QString supportFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserError &error) {
        return error.message();
    } catch (const std::exception &error) {
        // Anything but a ready sentence is the program's own note on an answer it could not read ("support reply:
        // not JSON"): the reader gets a Kazakh sentence, the log the note.
        qWarning().noquote() << "Support:" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
        return SupportTexts::unreadableAnswer;
    } catch (...) {
        return SupportTexts::unreadableAnswer;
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
