/*
 * Wraps the widget of a segment or picture for an editing mode; both wrappers take the wrapped
 * widget as their child, so it is destroyed with them. The selector routes box clicks, left
 * presses and context menu requests into toggle, which hands on the wanted state. The image
 * overlay fades the picture and keeps a button centred over it by hand, placing it anew at each
 * resize.
 */
#include "app/widgets/book_editing/book_segment_decorations.h"

#include "app/models/book_editing/book_edit_texts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BookBulkSelector::BookBulkSelector(
    QWidget *content, bool selected, bool rightToLeft, std::function<void(bool)> toggled, QWidget *parent)
    : QWidget(parent)
    , m_box(new QCheckBox(this))
    , m_toggled(std::move(toggled))
{
    setObjectName(u"book-bulk-selector"_s);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_box->setObjectName(u"book-bulk-check"_s);
    m_box->setChecked(selected);
    row->addWidget(m_box, 0, Qt::AlignTop);
    content->setParent(this);
    // Mouse events pass through the content to this row, so links or gestures inside the segment
    // don't react and a press there counts as a press on the row.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(content, 1);
    // clicked is sent only for the user's own clicks, after the box has changed, so checked is
    // already the new state. Calling setChecked from code doesn't reach the callback.
    connect(m_box, &QCheckBox::clicked, this, [this](bool checked) { toggle(checked); });
}

// Doesn't touch the box itself: after a press on the row, the check mark changes only when the
// owner shows the new state. The queued call carries its own copy of the callback and the value.
void BookBulkSelector::toggle(bool selected)
{
    // Queued: the change rebuilds the segment views, this row among them.
    if (m_toggled)
        QMetaObject::invokeMethod(this, [toggled = m_toggled, selected] { toggled(selected); }, Qt::QueuedConnection);
}

void BookBulkSelector::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Other buttons are accepted but ignored. A right press is followed by a context menu event,
    // which does the toggling, so reacting here as well would handle it twice.
    if (event->button() == Qt::LeftButton)
        toggle(!m_box->isChecked());
}

void BookBulkSelector::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    toggle(!m_box->isChecked());
}

BookImageEditOverlay::BookImageEditOverlay(QWidget *image, std::function<void()> upload, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    setObjectName(u"book-image-edit"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    image->setParent(this);
    layout->addWidget(image);
    // The effect sits on the picture alone. The button is a sibling, not a child of the picture,
    // and so stays fully opaque.
    auto *fade = new QGraphicsOpacityEffect(image);
    fade->setOpacity(1.0);
    image->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", this);
    animation->setDuration(180);
    // No start value is set, so the fade begins at the effect's current opacity of 1.0 and reaches
    // 0.2 after 180 ms.
    animation->setEndValue(0.2);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    auto *button = new QPushButton(this);
    button->setObjectName(u"book-image-upload"_s);
    button->setCursor(Qt::PointingHandCursor);
    auto *inner = new QHBoxLayout(button);
    inner->setContentsMargins(14, 6, 14, 6);
    auto *icon = new QLabel(QString(QChar(MaterialIcons::cloudUpload)), button);
    QFont icons(AppFonts::icons);
    icons.setPixelSize(18);
    icon->setFont(icons);
    auto *label = new QLabel(button);
    ScriptTexts::setText(label, BookEditTexts::upload);
    inner->addWidget(icon);
    inner->addWidget(label);
    button->setStyleSheet(u"QPushButton { background: #2E7D32; border: none; border-radius: 18px; }"
                          "QLabel { color: white; background: transparent; font-weight: 600; }"_s);
    connect(button, &QPushButton::clicked, this, [upload = std::move(upload)] {
        if (upload)
            upload();
    });
    m_button = button;
}

void BookImageEditOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The labels' texts are set (and turned into the script shown) after construction: measured here.
    const QSize size = m_button->layout()->sizeHint().expandedTo(QSize(110, 36));
    // The button is in no layout, so it is centred here: at 110 by 36 in an overlay of 400 by 300
    // it lands at 145, 132. Its size comes from its inner layout, because a push button's own size
    // hint doesn't count child labels.
    m_button->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    m_button->raise();
}
