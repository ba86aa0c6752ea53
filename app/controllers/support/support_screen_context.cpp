/*
 * Joins the caller's clock and notification service, held as plain pointers that must outlive the
 * context, with a client maker.
 */
#include "app/controllers/support/support_screen_context.h"

#include "app/services/account/user_service.h"
#include "app/services/support/support_message_service.h"

SupportScreenContext SupportScreenContext::process(Clock &clock, SupportNotificationService &notifications)
{
    return {&clock, &notifications, [] { return std::make_unique<SupportMessageService>(); }};
}
