/*
 * Stacks two entry widgets in a column: a card that opens the secretary through the navigation
 * layer, and a dubbing tile given a callback for the user's token.
 */
#include "app/shell/ai_tab_pieces.h"

#include "app/controllers/navigation/destinations.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/secretary/ai_secretary_entry_card.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"

#include <QPointer>
#include <QVBoxLayout>

QWidget *makeAiTabPieces(Clock &clock, QWidget *parent)
{
    auto *pieces = new QWidget(parent);
    pieces->setObjectName(QStringLiteral("ai-tab-pieces"));
    auto *column = new QVBoxLayout(pieces);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);
    // The card's callback may run after the column has gone, so it checks this pointer first;
    // clock is held by reference and must outlive the card.
    QPointer<QWidget> place = pieces;
    column->addWidget(new AiSecretaryEntryCard([place, &clock] {
        if (place)
            GlobalErrorHandler::startGuarded(Destinations::openFrom(
                place, clock, [](Destinations &destinations) { return destinations.openAiSecretary(); }));
    }));
    // Asks for the token at each call. The lambda captures nothing, so the suspended coroutine
    // does not depend on the closure's lifetime.
    column->addWidget(buildVideoDubEntry([]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<std::optional<QString>> reading = UserService::instance().getAuthToken();
        std::optional<QString> token = co_await std::move(reading);
        co_return token;
    }));
    return pieces;
}
