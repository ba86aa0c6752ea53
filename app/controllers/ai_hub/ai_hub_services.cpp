/*
 * Ends the hub's services together: the destructor runs dispose(), and a flag lets an earlier
 * explicit call come first without closing them twice.
 */
#include "app/controllers/ai_hub/ai_hub_services.h"

#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/script_conversion/script_conversion_api_service.h"

// Defaulted here because unique_ptr needs the complete service types, which the header only
// declares.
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
}
