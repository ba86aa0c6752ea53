/*
 * Lays out the top card of the profile once, from the user and version given to the constructor;
 * nothing is updated afterwards, so a change needs a new card. Whether the user is signed in is
 * decided at the start and governs the role tag, the e-mail, the id chip and the badge on the
 * avatar. The version pill depends on its label alone, so a guest can see it too. Choosing the
 * name and copying the id are static and work without a card.
 */
#include "app/widgets/profile/profile_header_card.h"

#include "app/services/account/profile_texts.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/profile/profile_card_parts.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ProfileCardParts;

namespace {

// A rounded chip: icon and text on a light tint.
QWidget *headerChip(char16_t icon, const QString &text, QRgb color, const QString &name)
{
    auto *chip = new QWidget;
    // The name is also the selector of the style below, which keeps the tint on the chip and off
    // its children. It must therefore be valid as a style sheet id.
    chip->setObjectName(name);
    chip->setAttribute(Qt::WA_StyledBackground);
    // Solid, so that it reads on the light and the dark glass alike.
    chip->setStyleSheet(u"#%1 { background: #E6F0EA; border-radius: 14px; }"_s.arg(name));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(10, 5, 12, 5);
    layout->setSpacing(6);
    layout->addWidget(new MaterialIcon(icon, 16, QColor::fromRgba(color)));
    auto *label = ProfileCardParts::text(text, 9.5, true, color);
    // Keeps the chip one line high; a wrapping label could be squeezed into several.
    label->setWordWrap(false);
    layout->addWidget(label);
    return chip;
}

} // namespace

ProfileHeaderCard::ProfileHeaderCard(
    const std::optional<UserModel> &user, const QString &versionLabel, bool updateAvailable, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"profile-header"_s);
    // Guards every later use of the user's fields. The id chip reads *user->id without a test of
    // its own, so isLoggedIn() has to imply that an id is set.
    const bool signedIn = user && user->isLoggedIn();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildAvatar(user, signedIn), 0, Qt::AlignHCenter);
    auto *name = text(displayName(signedIn ? user : std::nullopt), 18, true);
    name->setObjectName(u"profile-name"_s);
    name->setStyleSheet(u"background: transparent;"_s); // the page's ink, light or dark
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    if (signedIn)
        column->addWidget(headerChip(MaterialIcons::person, ProfileTexts::readerTag, kGreen, u"profile-role-tag"_s), 0,
            Qt::AlignHCenter);
    // An address made of blanks counts as missing, so no empty line is left in the column.
    if (signedIn && user->email && !user->email->trimmed().isEmpty()) {
        auto *email = text(user->email->trimmed(), 10.5, false, kGrey);
        email->setObjectName(u"profile-email"_s);
        email->setStyleSheet(u"background: transparent;"_s);
        email->setAlignment(Qt::AlignCenter);
        column->addWidget(email);
    }
    if (signedIn) {
        // A copy for the press handler, which runs long after the constructor's user reference has
        // ended.
        const QString id = *user->id;
        auto *chip = new Pressable([this, id] { copyUserId(this, id); });
        chip->setObjectName(u"profile-id-chip"_s);
        chip->setStyleSheet(u"#profile-id-chip { background: #F1F5F9; border-radius: 14px; }"_s);
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        row->addWidget(new MaterialIcon(MaterialIcons::fingerprint, 16, QColor::fromRgba(kGrey)));
        row->addWidget(text(ProfileTexts::idPrefix, 9.5, true, kGrey));
        auto *idLabel = new QLabel(id);
        idLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        idLabel->setStyleSheet(u"color: #374151; background: transparent;"_s);
        row->addWidget(idLabel);
        row->addWidget(new MaterialIcon(MaterialIcons::contentCopy, 16, QColor::fromRgba(kGrey)));
        column->addWidget(chip, 0, Qt::AlignHCenter);
    }
    if (!versionLabel.isEmpty()) {
        // Both pills carry the same object name and text; an available update changes only the
        // icon and the shade of green.
        auto *pill = updateAvailable ? headerChip(MaterialIcons::info, ProfileTexts::versionPrefix + versionLabel,
                         kGreen, u"profile-header-version"_s)
                                     : headerChip(MaterialIcons::verified, ProfileTexts::versionPrefix + versionLabel,
                                         0xFF388E3C, u"profile-header-version"_s);
        column->addWidget(pill, 0, Qt::AlignHCenter);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppPanel(content));
}

// Takes the first field that is not blank and returns it trimmed: a user name of "  ab " gives
// "ab", while one of spaces alone is passed over for the e-mail.
QString ProfileHeaderCard::displayName(const std::optional<UserModel> &user)
{
    if (!user || !user->isLoggedIn())
        return ProfileTexts::guestName;
    if (user->username && !user->username->trimmed().isEmpty())
        return user->username->trimmed();
    if (user->email && !user->email->trimmed().isEmpty())
        return user->email->trimmed();
    return ProfileTexts::unnamedUser;
}

// The context serves only to find the snack bar host. Without a host the id is still copied, just
// with no notice.
void ProfileHeaderCard::copyUserId(QWidget *context, const QString &id)
{
    QGuiApplication::clipboard()->setText(id);
    if (SnackBarHost *host = SnackBarHost::of(context))
        host->enqueue({ProfileTexts::idCopied, SnackBarContent::Icon::CheckCircle, QColor(0xFF388E3C),
            std::chrono::milliseconds(kCopiedNoticeTime)});
}

// The returned widget has no parent yet; the constructor's layout adopts it. The picture depends
// on the address alone and the badge on being signed in, so either can appear without the other.
QWidget *ProfileHeaderCard::buildAvatar(const std::optional<UserModel> &user, bool signedIn)
{
    auto *avatar = new QWidget;
    avatar->setObjectName(u"profile-avatar"_s);
    avatar->setFixedSize(100, 100);
    avatar->setAttribute(Qt::WA_StyledBackground);
    // A radius of 50 is half the fixed side of 100, which makes the square a circle. Change the
    // two together.
    avatar->setStyleSheet(u"#profile-avatar { background: white; border: 3px solid white; border-radius: 50px; }"_s);
    auto *layout = new QVBoxLayout(avatar);
    layout->setContentsMargins(6, 6, 6, 6);
    const QString url = user ? user->avatarUrl() : QString();
    // Made before the choice because both branches need it: as the picture's placeholder, or as
    // the whole content when there is no address.
    auto *placeholder = new MaterialIcon(MaterialIcons::person, 56, QColor(0xFF9CA3AF));
    if (!url.isEmpty()) {
        auto *image = new ResilientNetworkImage(PictureSourceLoader::shared(), avatar);
        image->setObjectName(u"profile-avatar-image"_s);
        image->setPlaceholder(placeholder);
        // A round picture inside the white ring.
        image->setFit(PictureFit::Cover);
        // The margins of 6 leave 88 of the 100 pixels, and half of that rounds the picture to a
        // full circle.
        image->setCornerRadius(44);
        image->setSources({url});
        layout->addWidget(image);
    } else {
        layout->addWidget(placeholder, 0, Qt::AlignCenter);
    }
    if (signedIn) {
        // The edit badge has no action of its own.
        auto *badge = new QWidget(avatar);
        badge->setObjectName(u"profile-avatar-badge"_s);
        badge->setAttribute(Qt::WA_StyledBackground);
        badge->setStyleSheet(u"#profile-avatar-badge { background: #2F654B; border-radius: 14px; }"_s);
        // Placed by hand, outside the layout, so that it can overlap the picture. It ends at 70 +
        // 28 = 98, two pixels short of the right and bottom edges, and lies on top because it is
        // created after the picture.
        badge->setGeometry(70, 70, 28, 28);
        auto *badgeLayout = new QVBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(new MaterialIcon(MaterialIcons::edit, 14, Qt::white), 0, Qt::AlignCenter);
    }
    return avatar;
}
