/*
 * Builds a banner from one snapshot of a transfer job. needsAttention decides the tint, the icon,
 * the title and whether there is a retry button at all. Nothing updates the banner afterwards, so
 * a job that has moved on needs a new one.
 */
#include "app/widgets/bookshelf/bookshelf_job_banner.h"

#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BookshelfJobBanner::BookshelfJobBanner(TransferJob job, std::function<void(const TransferJob &)> retry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"bookshelf-job-banner"_s);
    setAttribute(Qt::WA_StyledBackground);
    const bool attention = needsAttention(job);
    const QColor tint = attention ? QColor(0xEF, 0x6C, 0x00) : QColor(0x1E, 0x88, 0xE5);
    // The selector is the object name set above, and the two must match. It also keeps the
    // background off the child labels and the button. An alpha of 36 out of 255 leaves a tint of
    // about 14%.
    setStyleSheet(u"#bookshelf-job-banner { background: rgba(%1,%2,%3,36); border-radius: 14px; }"_s.arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        AuthIcons::glyphIcon(attention ? MaterialIcons::warning : MaterialIcons::cloudUpload, tint, 26).pixmap(26, 26));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A running job shows its count, so 3 finished of 10 ends in "3/10".
    const QString title = attention
        ? BookshelfTexts::jobNeedsAttention
        : BookshelfTexts::jobUploadingPrefix + QString::number(job.completed) + u"/"_s + QString::number(job.total);
    auto *titleLabel = ScriptTexts::label(this, title, 1.0, true);
    titleLabel->setObjectName(u"bookshelf-job-title"_s);
    texts->addWidget(titleLabel);
    // Failure is tested first, so a job that is both failed and stalled reads as failed. The
    // waiting text is left for exactly the jobs that need no attention.
    const QString subtitle = job.isFailed() ? BookshelfTexts::jobFailed
        : job.isStalled()                   ? BookshelfTexts::jobStalled
                                            : BookshelfTexts::jobWaiting;
    auto *subtitleLabel = ScriptTexts::label(this, subtitle, 0.85);
    subtitleLabel->setObjectName(u"bookshelf-job-subtitle"_s);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    if (attention) {
        auto *again = new QPushButton(this);
        again->setObjectName(u"bookshelf-job-retry"_s);
        setThemeRole(again, ThemeRole::TextButton);
        ScriptTexts::setText(again, BookshelfTexts::jobNeedsAttention);
        // The lambda keeps its own copy of the job, since the constructor's argument is gone by
        // the time of a click. An empty callback makes the button do nothing.
        connect(again, &QPushButton::clicked, this, [retry = std::move(retry), job] {
            if (retry)
                retry(job);
        });
        row->addWidget(again);
    }
}
