/*
 * Two bars of the book editor, one to submit and one to delete in bulk, each a frame that paints
 * itself as a white rounded card with a shadow. Both take their actions as callbacks, which move
 * into the click connections; an empty callback makes the click do nothing. The bars hold only
 * what they display, so the owner has to report changes through setSubmitting and
 * setSelectedCount.
 */
#include "app/widgets/book_editing/book_edit_bars.h"

#include "app/models/book_editing/book_edit_texts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Opens a painter on the widget, so it may only be called from that widget's paintEvent. There is
// no pen, so no outline is drawn around the white shape.
void paintCard(QWidget *widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(widget->rect()), 14, 14);
}

void addShadow(QWidget *widget)
{
    // The widget takes ownership of the effect and can hold only one, so a second effect set on it
    // would replace this shadow. The shadow follows the painted card, rounded corners included.
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    widget->setGraphicsEffect(shadow);
}

} // namespace

BookSubmitButton::BookSubmitButton(std::function<void()> submit, QWidget *parent)
    : QFrame(parent)
    , m_button(new QPushButton(this))
    , m_icon(new QLabel(m_button))
    , m_label(new QLabel(m_button))
{
    setObjectName(u"book-submit"_s);
    addShadow(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    m_button->setObjectName(u"book-submit-button"_s);
    m_button->setMinimumHeight(44);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(u"QPushButton { background: #2E7D32; border: none; border-radius: 10px; }"
                            "QPushButton:disabled { background: #5A9A5E; }"
                            "QLabel { color: white; background: transparent; }"_s);
    // Icon and text are two labels inside the button because they need different fonts, which a
    // single button text can't have. The stretches on both sides keep the pair centred.
    auto *inner = new QHBoxLayout(m_button);
    inner->setContentsMargins(12, 0, 12, 0);
    QFont icons(AppFonts::icons);
    icons.setPixelSize(20);
    m_icon->setFont(icons);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    inner->addStretch();
    inner->addWidget(m_icon);
    inner->addWidget(m_label);
    inner->addStretch();
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [submit = std::move(submit)] {
        if (submit)
            submit();
    });
    // setSubmitting returns early when the state doesn't change. Starting from true makes the call
    // with false go through, and that call gives the icon and the label their first contents; with
    // m_submitting left at false both would stay empty.
    m_submitting = true;
    setSubmitting(false);
}

void BookSubmitButton::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    // A disabled button emits no clicks, so the callback can't run a second time while a
    // submission is under way. It also switches the style sheet to the paler green.
    m_button->setEnabled(!submitting);
    // While sending, a small white ring stands for the spinner.
    m_icon->setText(submitting ? QString(QChar(0x25CC)) : QString(QChar(MaterialIcons::cloudUpload)));
    if (submitting) {
        // The ring is an ordinary Unicode character, so it is drawn in the text label's font; the
        // cloud needs the icon font, which the other branch puts back.
        QFont plain = m_label->font();
        m_icon->setFont(plain);
    } else {
        QFont icons(AppFonts::icons);
        icons.setPixelSize(20);
        m_icon->setFont(icons);
    }
    ScriptTexts::setText(m_label, submitting ? BookEditTexts::submitting : BookEditTexts::submit);
}

void BookSubmitButton::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

BookBulkDeleteBar::BookBulkDeleteBar(std::function<void()> cancel, std::function<void()> remove, QWidget *parent)
    : QFrame(parent)
    , m_count(new QLabel(this))
{
    setObjectName(u"book-bulk-bar"_s);
    addShadow(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 10, 8);
    layout->setSpacing(8);
    m_count->setObjectName(u"book-bulk-count"_s);
    QFont font = m_count->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    m_count->setFont(font);
    m_count->setStyleSheet(u"color: #212121;"_s);
    layout->addWidget(m_count, 1);
    auto *cancelButton = new QPushButton(this);
    cancelButton->setObjectName(u"book-bulk-cancel"_s);
    setThemeRole(cancelButton, ThemeRole::TextButton);
    ScriptTexts::setText(cancelButton, BookEditTexts::cancel);
    layout->addWidget(cancelButton);
    auto *removeButton = new QPushButton(this);
    removeButton->setObjectName(u"book-bulk-delete"_s);
    removeButton->setStyleSheet(
        u"QPushButton { background: #FF5252; color: white; border: none; border-radius: 8px; padding: 8px 16px; }"_s);
    ScriptTexts::setText(removeButton, BookEditTexts::deleteAction);
    layout->addWidget(removeButton);
    connect(cancelButton, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    connect(removeButton, &QPushButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });
    // Gives the count label its first text.
    setSelectedCount(0);
}

// Only the number shown changes. The bar doesn't know the selection, and its delete button stays
// enabled at 0, so the remove callback can be called with nothing selected.
void BookBulkDeleteBar::setSelectedCount(int count)
{
    ScriptTexts::setText(m_count, BookEditTexts::bulkSelectedPrefix + QString::number(count));
}

void BookBulkDeleteBar::paintEvent(QPaintEvent *)
{
    paintCard(this);
}
