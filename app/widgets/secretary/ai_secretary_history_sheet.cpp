#include "app/widgets/secretary/ai_secretary_history_sheet.h"

#include "app/controllers/secretary/ai_secretary_screen_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

QWidget *historyRow(const AiSecretaryDraft &draft, std::function<void()> onPressed, QWidget *parent)
{
    const DiscoveryColors colors = DiscoveryColors::of(parent);
    auto *row = new Pressable(std::move(onPressed), parent);
    row->setObjectName(u"ai-secretary-history-row"_s);
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    layout->addWidget(new MaterialIcon(MaterialIcons::article, 24, colors.accent(), row), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *title = new ZazeText(draft.title, std::nullopt, row);
    title->setMaxLines(2);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *subtitle = new ZazeText(draft.text, std::nullopt, row);
    subtitle->setMaxLines(2);
    subtitle->setOverflow(RichTextLayout::Overflow::Ellipsis);
    column->addWidget(title);
    column->addWidget(subtitle);
    layout->addLayout(column, 1);
    layout->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, colors.secondaryText(), row));
    return row;
}

} // namespace

AiSecretaryHistoryList::AiSecretaryHistoryList(
    const QList<AiSecretaryDraft> &drafts, std::function<void(AiSecretaryDraft)> onChosen, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ai-secretary-history"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 16);
    layout->setSpacing(12);
    auto *heading = new ZazeText(AiSecretaryTexts::historyHeading, std::nullopt, this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    layout->addWidget(heading);
    if (drafts.isEmpty()) {
        auto *empty = new ZazeText(AiSecretaryTexts::historyEmpty, std::nullopt, this);
        empty->setObjectName(u"ai-secretary-history-empty"_s);
        empty->setTextAlign(TextAlign::Center);
        layout->addStretch();
        layout->addWidget(empty);
        layout->addStretch(2);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const AiSecretaryDraft &draft : drafts)
        rows->addWidget(historyRow(draft, [onChosen, draft] { onChosen(draft); }, list));
    rows->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
}

QCoro::Task<std::optional<AiSecretaryDraft>> showAiSecretaryHistory(QWidget *host, QList<AiSecretaryDraft> drafts)
{
    QWidget *window = host ? host->window() : nullptr;
    if (window == nullptr)
        co_return std::nullopt;
    auto chosen = std::make_shared<std::optional<AiSecretaryDraft>>();
    QPointer<DraggableBottomSheet> sheet;
    auto *content = new AiSecretaryHistoryList(drafts, [chosen, &sheet](AiSecretaryDraft draft) {
        *chosen = std::move(draft);
        if (sheet)
            sheet->dismiss();
    });
    sheet = new DraggableBottomSheet(window, content, {0.65, 0.65, 0.65});
    sheet->show();
    co_await DraggableBottomSheet::untilClosed(sheet);
    const std::optional<AiSecretaryDraft> answer = *chosen;
    co_return answer;
}
