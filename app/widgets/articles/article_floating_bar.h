#pragma once

#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class ArticleProgressCircle;
class QToolButton;

// The reader's floating action bar: the progress ring, a divider, and the like, save and share buttons on a
// rounded glass panel. Muted (grey, buttons off) until the liked and saved flags are known.
class ArticleFloatingBar : public DiscoveryGlass {
public:
    static constexpr quint32 kAccent = 0xFF2F654B;
    static constexpr quint32 kLiked = 0xFFEF4444;
    static constexpr quint32 kSaved = 0xFF0EA5E9;

    struct Look {
        double percent = 0;
        bool muted = true;
        bool liked = false;
        bool saved = false;
        bool canLike = false;
        bool canSave = false;
        bool canShare = false;
        bool exporting = false;
    };
    struct Actions {
        std::function<void()> like;
        std::function<void()> save;
        std::function<void()> share;
    };

    explicit ArticleFloatingBar(Actions actions, QWidget *parent = nullptr);

    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    // Tooltips in the reader's script.
    void refreshTooltips();

    ArticleProgressCircle *circle() const { return m_circle; }
    QToolButton *likeButton() const { return m_like; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *shareButton() const { return m_share; }

private:
    QToolButton *makeButton(const QString &name, std::function<void()> action);

    Actions m_actions;
    Look m_look;
    ArticleProgressCircle *m_circle;
    QToolButton *m_like;
    QToolButton *m_save;
    QToolButton *m_share;
};
