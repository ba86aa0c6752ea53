#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class AiAssistantService;
class AiBookTranslationService;
class AiImageService;
class ScriptConversionApiService;
class UserService;

// The services one hub owns: made with the hub and ended with it. The user service is the owner's, borrowed by the
// hub and its clients; it outlives them.
struct AiHubServices {
    UserService *users = nullptr;
    std::unique_ptr<AiAssistantService> assistant;
    std::unique_ptr<AiImageService> images;
    // Null where a test leaves the book translation mode out.
    std::unique_ptr<AiBookTranslationService> books;
    // Null where the converter below stands alone (tests).
    std::unique_ptr<ScriptConversionApiService> scripts;
    // Zaze to Cyrillic: the device first, then the server.
    std::function<QCoro::Task<QString>(QString)> convertToKazakh;

    AiHubServices();
    ~AiHubServices();
    AiHubServices(AiHubServices &&) noexcept;
    AiHubServices &operator=(AiHubServices &&) noexcept;
    // Closes the clients' connections; later calls do nothing.
    void dispose();

private:
    bool m_disposed = false;
};
