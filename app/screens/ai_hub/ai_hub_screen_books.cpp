// The hub screen's book translation sheet.
#include "app/controllers/ai_hub/ai_book_texts.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/ai_hub/ai_book_translation_mode.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"

QCoro::Task<> AiHubScreen::openBookTranslation()
{
    if (auto *tools = qobject_cast<DraggableBottomSheet *>(m_openSheet.data()))
        tools->dismiss();
    GlobalErrorHandler::startGuarded(m_controller->refreshBookWorkflowData(false));
    QPointer<AiHubScreen> self = this;
    // One mode for the sheet's life: the sheet asks for its body on every change of the hub.
    QPointer<AiBookTranslationMode> mode;
    std::function<QWidget *()> body = [self, mode]() mutable -> QWidget * {
        if (!mode)
            mode = self ? new AiBookTranslationMode(self->controller(), self->m_pictures) : nullptr;
        return mode ? static_cast<QWidget *>(mode) : new QWidget;
    };
    // Named, not a temporary inside the co_await: g++ 12 destroyed that lambda twice, and its pointers with it.
    QCoro::Task<> opening = openChatSheet(AiBookTexts::toolTitle, std::move(body));
    co_await std::move(opening);
}
