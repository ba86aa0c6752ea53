#pragma once

#include "app/models/authors/author_circle_item.h"
#include "app/theme/discovery_colors.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AuthorPortraitRing;
class PictureSourceLoader;
class QLabel;
class ResilientNetworkImage;
class ZazeText;

// One author circle: the portrait (or the initials face) in a green-to-gold ring, the name in at most two lines
// and, in circles of 70 or more, the works pill. A circle without a portrait asks the author service for one.
class AuthorCircleTile : public QWidget {
    Q_OBJECT

public:
    // A portrait address for the name, or none; must not be a capturing lambda coroutine.
    using AvatarResolver = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

    AuthorCircleTile(AuthorCircleItem item, DiscoveryColors colors, std::function<void()> onTap,
        AvatarResolver resolveAvatar, PictureSourceLoader &pictures, QWidget *parent = nullptr);

    // Another item: a new name or portrait address starts over, the same ones change nothing.
    void setItem(AuthorCircleItem item);
    const AuthorCircleItem &item() const { return m_item; }
    // The width the grid gives the circle (fractional: six share a row).
    void setTileWidth(double width);
    double tileWidth() const { return m_tileWidth; }
    const std::optional<QString> &avatarUrl() const { return m_avatarUrl; }
    bool showsWorksPill() const;
    int heightForTileWidth() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initAvatar();
    void showFace();
    QCoro::Task<> lookupAvatar();
    void place();

    AuthorCircleItem m_item;
    DiscoveryColors m_colors;
    std::function<void()> m_onTap;
    AvatarResolver m_resolveAvatar;
    PictureSourceLoader &m_pictures;
    std::optional<QString> m_avatarUrl;
    double m_tileWidth = 0;
    AuthorPortraitRing *m_portrait = nullptr;
    QWidget *m_face = nullptr;
    ZazeText *m_name = nullptr;
    QWidget *m_pill = nullptr;
};
