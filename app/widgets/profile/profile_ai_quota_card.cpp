/*
 * Shows the assistant's quota from two optional numbers, each of which may be unknown. The
 * remaining count has a line in every case, while the limit, the bar and the used count appear
 * when they can be given. The numbers are read once in the constructor, so a changed quota needs a
 * new card.
 */
#include "app/widgets/profile/profile_ai_quota_card.h"

#include "app/controllers/profile/profile_ai_generation.h"
#include "app/controllers/profile/profile_ai_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/profile/profile_card_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProfileCardParts;

ProfileAiQuotaCard::ProfileAiQuotaCard(std::optional<qint64> limit, std::optional<qint64> remaining, QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(new MaterialIcon(MaterialIcons::bolt, 22, QColor(0xFFF59E0B)));
    header->addWidget(text(ProfileAiTexts::quotaTitle, 12, true), 1);
    column->addLayout(header);
    // A remaining count of 0 is a known value and prints "0"; the unknown text stands for a
    // missing number.
    auto *left = text(
        ProfileAiTexts::quotaRemainingPrefix + (remaining ? QString::number(*remaining) : ProfileAiTexts::quotaUnknown),
        10.5);
    left->setObjectName(u"profile-quota-remaining"_s);
    column->addWidget(left);
    if (limit) {
        auto *daily = text(ProfileAiTexts::quotaLimitPrefix + QString::number(*limit), 10, false, kGrey);
        daily->setObjectName(u"profile-quota-limit"_s);
        column->addWidget(daily);
    }
    // quotaUse() decides whether the two numbers allow a share to be worked out; when it gives
    // nothing, the bar and the used line are both left out. A fraction of 0.25 fills a quarter of
    // the bar.
    if (const std::optional<ProfileAiGeneration::QuotaUse> use = ProfileAiGeneration::quotaUse(limit, remaining)) {
        QProgressBar *bar = thinBar(use->fraction, 0xFFF59E0B, 8);
        bar->setObjectName(u"profile-quota-bar"_s);
        column->addWidget(bar);
        auto *used = text(ProfileAiTexts::quotaUsedPrefix + QString::number(use->used), 9.5, false, kGrey);
        used->setObjectName(u"profile-quota-used"_s);
        column->addWidget(used);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whiteCard(content, u"profile-quota-card"_s));
}
