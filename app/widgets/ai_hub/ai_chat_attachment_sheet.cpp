/*
 * Lays out a column of four tappable rows, each an icon and a label, and emits `chosen` with the
 * row's identifier on a tap. Picking the file and closing the sheet are left to whoever listens.
 */
#include "app/widgets/ai_hub/ai_chat_attachment_sheet.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QStringList &AiChatAttachmentSheet::choices()
{
    // Built on the first call and kept, so the returned reference stays valid. The constructor has
    // its own table with the same identifiers in the same order; a new choice has to be added to
    // both.
    static const QStringList ids {u"image"_s, u"video"_s, u"audio"_s, u"video-file"_s};
    return ids;
}

AiChatAttachmentSheet::AiChatAttachmentSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ai-chat-attachments"_s);
    setMaximumWidth(720);
    const struct {
        QString id;
        QString label;
        char16_t icon;
    } rows[] = {{u"image"_s, AiHubTexts::attachImage, MaterialIcons::photoLibrary},
        {u"video"_s, AiHubTexts::attachVideo, MaterialIcons::videoLibrary},
        {u"audio"_s, AiHubTexts::attachAudio, MaterialIcons::audiotrack},
        {u"video-file"_s, AiHubTexts::attachVideoFile, MaterialIcons::movie}};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(2);
    TextStyle style;
    style.fontSize = 15;
    style.fontWeight = 500;
    style.color = AiChatColors::darkText;
    for (const auto &row : rows) {
        // The handler captures this copy, because the table of rows ends with the constructor and
        // the tap comes later.
        const QString id = row.id;
        auto *line = new Pressable([this, id] { emit chosen(id); });
        line->setObjectName(u"ai-chat-attach-"_s + id);
        line->setAccessibleName(row.label);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(16);
        layout->addWidget(new MaterialIcon(row.icon, 24, AiChatColors::accent));
        layout->addWidget(new ZazeText(row.label, style), 1);
        column->addWidget(line);
    }
}
