#include "app/shell/ai_tab_pieces.h"

#include "app/services/account/user_service.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"

#include <QVBoxLayout>

QWidget *makeAiTabPieces(QWidget *parent)
{
    auto *pieces = new QWidget(parent);
    pieces->setObjectName(QStringLiteral("ai-tab-pieces"));
    auto *column = new QVBoxLayout(pieces);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(buildVideoDubEntry([]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<std::optional<QString>> reading = UserService::instance().getAuthToken();
        std::optional<QString> token = co_await std::move(reading);
        co_return token;
    }));
    return pieces;
}
