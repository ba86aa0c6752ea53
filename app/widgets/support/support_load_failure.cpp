/*
 * Builds a centred column of icon, heading, message and retry button inside a scroll area, so a
 * long message or a short window scrolls instead of being cut off. Everything is fixed at
 * construction: the class has no setter for the message or the busy flag, and only the retry
 * button is reachable afterwards.
 */
#include "app/widgets/support/support_load_failure.h"

#include "app/services/support/support_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// With the column's margins of 24 on both sides, this leaves at most 392 pixels for the text.
constexpr int kMaxWidth = 440;

QLabel *failureLabel(QWidget *parent, const QString &text, int pixelSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    ScriptTexts::setText(label, text);
    return label;
}

} // namespace

SupportLoadFailure::SupportLoadFailure(const QString &message, std::function<void()> retry, bool busy, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("support-load-failure"));
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new MaterialIcon(MaterialIcons::cloudOff, 36, QColor(0xFF8A94A6), column), 0, Qt::AlignHCenter);
    layout->addWidget(failureLabel(column, SupportTexts::loadFailureTitle, 16, true));
    auto *text = failureLabel(column, message, 13, false);
    text->setObjectName(QStringLiteral("support-load-error"));
    // QLabel's default format guesses, and would render a message that looks like HTML as rich
    // text.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    m_retry = new QPushButton(column);
    m_retry->setObjectName(QStringLiteral("support-retry"));
    m_retry->setIcon(AuthIcons::glyphIcon(MaterialIcons::refresh, Qt::white));
    ScriptTexts::setText(m_retry, SupportTexts::retry);
    m_retry->setEnabled(!busy);
    // The callback is moved into the closure, which keeps it for as long as the connection lasts.
    // An empty callback makes the click do nothing.
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the centring widget grow to fill the viewport; otherwise it would stay at its own size
    // and the column would not be centred in the view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The second selector passes through the viewport to reach the centring widget, so the page's
    // background shows through both.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->addWidget(column, 0, Qt::AlignCenter);
    scroll->setWidget(centre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}
