/*
 * Shows saved drafts as pressable rows in a scroll area and hands the chosen one back to a waiting
 * coroutine. The constructor builds a first batch; showing, resizing and scrolling then call the
 * same builder, which appends the rows still lacking and never removes one. The count of built
 * rows is both the index of the next draft and its place in the layout. A press stores its draft
 * in a slot shared with the coroutine and dismisses the sheet, whose closing resumes the
 * coroutine.
 */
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
#include <QScrollBar>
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
    // The 8 above and 8 below are the 16 that buildAhead() counts in its smallest row, so the two
    // change together.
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
    , m_drafts(drafts)
    , m_onChosen(std::move(onChosen))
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
        // Twice the stretch above the message, so it sits above the middle: of 300 spare pixels,
        // 100 go over it and 200 under it.
        layout->addStretch(2);
        // Leaves m_scroll null, which makes a later buildAhead() return at once.
        return;
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    m_rows->addStretch();
    m_scroll->setWidget(list);
    layout->addWidget(m_scroll, 1);
    buildAhead(kFirstRows);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildAhead(); });
}

void AiSecretaryHistoryList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildAhead();
}

void AiSecretaryHistoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller viewport can bring more rows into view while the scroll value stays the same, so
    // scrolling alone would leave a gap.
    buildAhead();
}

void AiSecretaryHistoryList::buildAhead(int atLeast)
{
    if (!m_scroll)
        return;
    QWidget *list = m_scroll->widget();
    // Enough rows for what is in view and one viewport more, counted at the smallest a row can be (one line of
    // title and one of text): laying them out to measure would cost what building lazily saves.
    const int smallestRow = 16 + 2 * fontMetrics().lineSpacing() + m_rows->spacing();
    const int reach = m_scroll->verticalScrollBar()->value() + 2 * m_scroll->viewport()->height();
    // With a line spacing of 17 the smallest row is 16 + 34 + 4 = 54; a viewport of 540 scrolled
    // to 0 reaches 1080, so 1080 / 54 + 1 = 21 rows are wanted.
    const int wanted = std::max(atLeast, reach / smallestRow + 1);
    while (m_built < std::min<qsizetype>(wanted, m_drafts.size())) {
        // The row's action holds its own copies of the draft and the callback, so it does not
        // reach back into the list when pressed.
        const AiSecretaryDraft draft = m_drafts[m_built];
        const std::function<void(AiSecretaryDraft)> chosen = m_onChosen;
        // Before the stretch that keeps the rows at the top.
        m_rows->insertWidget(m_built,
            historyRow(
                draft, [chosen, draft] { chosen(draft); }, list));
        ++m_built;
    }
}

QCoro::Task<std::optional<AiSecretaryDraft>> showAiSecretaryHistory(QWidget *host, QList<AiSecretaryDraft> drafts)
{
    QWidget *window = host ? host->window() : nullptr;
    if (window == nullptr)
        co_return std::nullopt;
    // Shared by the coroutine and the row callback; it stays empty when the sheet closes without a
    // choice, and the answer is then none.
    auto chosen = std::make_shared<std::optional<AiSecretaryDraft>>();
    // Declared before the list but filled after it, because the sheet needs its content first; the
    // callback takes it by reference to see the later value.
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
