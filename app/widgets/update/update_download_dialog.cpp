/*
 * Builds a title, a thin bar, a line of text and a cancel button once, in the constructor; after
 * that setProgress changes only the bar and the text. The empty result of percentText selects the
 * running state; a non-empty one becomes the label while the bar is set from the same fraction.
 * The cancel button just calls the callback, so closing the dialog is left to its user.
 */
#include "app/widgets/update/update_download_dialog.h"

#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/theme_role.h"
#include "app/widgets/update/update_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Finer than the label's whole percent: 0.426 puts the bar at 426 of 1000 while the text reads
// 43%.
constexpr int kBarSteps = 1000;

} // namespace

UpdateDownloadDialog::UpdateDownloadDialog(std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent)
    , m_bar(new QProgressBar)
    , m_label(new ZazeText)
{
    setObjectName(QStringLiteral("updateDownloadDialog"));
    const DisplaySettings *settings = DisplaySettings::find(this);
    setLayoutDirection(settings != nullptr && settings->useZaze() ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(ZazeTextTransformer::transform(this, UpdateTexts::downloading));
    setMinimumWidth(360);

    const bool dark = DiscoveryColors::isDark(this);
    const DiscoveryColors colors(dark);
    const AppTheme &theme = AppTheme::forDarkMode(dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(12);
    TextStyle titleStyle = theme.text.titleLarge;
    titleStyle.color = colors.text();
    auto *title = new ZazeText(UpdateTexts::downloading, titleStyle);
    title->setObjectName(QStringLiteral("updateDownloadTitle"));
    layout->addWidget(title);

    m_bar->setObjectName(QStringLiteral("updateDownloadBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    layout->addWidget(m_bar);
    TextStyle smallStyle = theme.text.bodySmall;
    smallStyle.color = colors.secondaryText();
    m_label->setBaseStyle(smallStyle);
    m_label->setObjectName(QStringLiteral("updateDownloadProgressText"));
    // Joining the layout gives the label this dialog as its parent, and that ParentChange makes
    // ZazeText look for the script settings again, as it was made without a parent.
    layout->addWidget(m_label);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(ZazeTextTransformer::transform(this, UpdateTexts::cancel));
    cancel->setObjectName(QStringLiteral("updateDownloadCancel"));
    setThemeRole(cancel, ThemeRole::TextButton);
    cancel->setStyleSheet(QStringLiteral("color: grey;"));
    // The lambda owns the callback for as long as the connection lasts. An empty one is skipped,
    // since calling an empty std::function throws.
    connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Zero gives no percent text, so the dialog opens with the running bar.
    setProgress(0.0);
}

QString UpdateDownloadDialog::percentText(double fraction)
{
    // Written as a negation so that NaN, which fails every comparison, also gives an empty text.
    if (!(fraction > 0))
        return QString();
    return QString::number(std::lround(std::min(fraction, 1.0) * 100)) + u'%';
}

void UpdateDownloadDialog::setProgress(double fraction)
{
    const QString percent = percentText(fraction);
    if (percent.isEmpty()) {
        m_bar->setRange(0, 0); // runs without a value
        m_progressText = UpdateTexts::preparing;
    } else {
        // The range is set each time, as the running state may have left it at 0 to 0.
        m_bar->setRange(0, kBarSteps);
        m_bar->setValue(int(std::lround(std::min(fraction, 1.0) * kBarSteps)));
        m_progressText = percent;
    }
    m_label->setText(m_progressText);
}
