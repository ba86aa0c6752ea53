/*
 * Shows a page for a section that cannot be used yet: its name, a fixed notice in Kazakh and a
 * button that closes the page. open() makes such a page, pushes it on the navigator found from the
 * caller's widget, and finishes when the push delivers its result, which is dropped.
 */
#include "app/shell/pending_screen_page.h"

#include "app/shell/navigator.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kNotAvailableYet = QStringLiteral("Бұл бөлім әзірге қолжетімсіз.");
const QString kBack = QStringLiteral("Артқа");

} // namespace

PendingScreenPage::PendingScreenPage(QString screenName, QWidget *parent)
    : QWidget(parent)
    , m_screenName(std::move(screenName))
{
    setObjectName(QStringLiteral("pending-screen-page"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    // Reads the member, since the parameter was already moved from. The name is shown as given,
    // while the two fixed texts go through ScriptTexts.
    auto *name = new QLabel(m_screenName, this);
    name->setObjectName(QStringLiteral("pending-screen-name"));
    name->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(this);
    text->setAlignment(Qt::AlignCenter);
    ScriptTexts::setText(text, kNotAvailableYet);
    auto *back = new QPushButton(this);
    back->setObjectName(QStringLiteral("pending-screen-back"));
    ScriptTexts::setText(back, kBack);
    connect(back, &QPushButton::clicked, this, [this] { Navigator::closePage(this); });
    layout->addWidget(name);
    layout->addWidget(text);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QCoro::Task<> PendingScreenPage::open(QWidget *context, QString screenName)
{
    Navigator *navigator = Navigator::of(context);
    // With no navigator for the context, no page is made and the task finishes at once.
    if (!navigator)
        co_return;
    auto *page = new PendingScreenPage(std::move(screenName));
    ScriptTexts::refresh(page);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(page);
    co_await std::move(pushing);
}
