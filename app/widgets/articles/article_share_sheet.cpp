/*
 * Lays out a heading and three pressable rows that all end in choose(), which dismisses the
 * surrounding sheet and then emits the choice. open() puts the content in a draggable sheet and
 * returns the content rather than the sheet, so that the caller can connect to chosen(). Built
 * directly through the constructor, the widget has no sheet and choose() just emits.
 */
#include "app/widgets/articles/article_share_sheet.h"

#include "app/controllers/articles/article_share_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QColor kShareAccent(0x2F, 0x65, 0x4B);
// The sheet's panel is white in either look, so its text keeps a dark ink.
const QColor kShareInk(0x1F, 0x29, 0x37);

// Builds one row with its icon on the left. The icon and text are created without parents and pass
// to the row through its layout; stretch 1 gives the text all the width the icon leaves.
Pressable *shareRow(char16_t icon, const QString &label, const QString &name, std::function<void()> onPressed)
{
    auto *row = new Pressable(std::move(onPressed));
    row->setObjectName(name);
    row->setMinimumHeight(52);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(16);
    layout->addWidget(new MaterialIcon(icon, 24, kShareAccent));
    layout->addWidget(new ZazeText(label, TextStyle {.color = kShareInk, .fontSize = 16}), 1, Qt::AlignVCenter);
    return row;
}

} // namespace

ArticleShareSheet::ArticleShareSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("articleShareSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(4);
    auto *heading
        = new ZazeText(ArticleShareTexts::share, TextStyle {.color = kShareInk, .fontSize = 18, .fontWeight = 700});
    heading->setObjectName(QStringLiteral("articleShareHeading"));
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(shareRow(MaterialIcons::link, ArticleShareTexts::copyLink, QStringLiteral("articleShareCopyLink"),
        [this] { choose(Choice::CopyLink); }));
    layout->addWidget(shareRow(MaterialIcons::image, ArticleShareTexts::saveAsPicture,
        QStringLiteral("articleShareSavePicture"), [this] { choose(Choice::SavePicture); }));
    layout->addWidget(shareRow(MaterialIcons::pictureAsPdf, ArticleShareTexts::exportPdf,
        QStringLiteral("articleShareExportPdf"), [this] { choose(Choice::ExportPdf); }));
    // Takes the spare height when the widget is taller than its rows, which keeps them together at
    // the top.
    layout->addStretch();
}

ArticleShareSheet *ArticleShareSheet::open(QWidget *host)
{
    auto *content = new ArticleShareSheet;
    auto *sheet = new DraggableBottomSheet(host, content, DraggableBottomSheet::Extent {0.3, 0.38, 0.6});
    // Set last because the two need each other: the sheet takes the content in its constructor,
    // and the content needs the sheet to close it.
    content->m_sheet = sheet;
    return content;
}

void ArticleShareSheet::choose(Choice choice)
{
    // The order matters: directly connected slots run inside the emit, so the dismissal must
    // already have been asked for by then. The pointer is null when the widget was not made by
    // open().
    if (m_sheet)
        m_sheet->dismiss();
    emit chosen(choice);
}
