/*
 * Builds the whole view in the constructor and keeps no state beyond the two text elements, which
 * the accessors hand out.
 */
#include "app/shell/startup_failure_view.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/startup/startup_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QVBoxLayout>

StartupFailureView::StartupFailureView(const QString &reason, QWidget *parent)
    : QWidget(parent)
    , m_headline(new ZazeText(StartupTexts::startupFailed, TextStyle {.fontSize = 22, .fontWeight = 600}))
    , m_reason(new ZazeText(sanitizeDiagnosticText(reason), TextStyle {.fontSize = 14}))
{
    setObjectName(QStringLiteral("startupFailure"));
    m_headline->setTextAlign(TextAlign::Center);
    m_reason->setTextAlign(TextAlign::Center);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below share the spare height, which keeps the two texts centred
    // vertically.
    layout->addStretch(1);
    layout->addWidget(m_headline);
    layout->addSpacing(12);
    layout->addWidget(m_reason);
    layout->addStretch(1);
}
