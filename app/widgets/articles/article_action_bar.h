#pragma once

#include <QWidget>

class ArticleReadingRing;
class DiscoveryGlass;
class QToolButton;

// The article reader's floating action bar: the reading-progress ring, then like, save and share on a rounded
// glass panel. Muted and disabled until the device's marks are read; share also while an export runs.
class ArticleActionBar : public QWidget {
    Q_OBJECT
public:
    explicit ArticleActionBar(QWidget *parent = nullptr);

    void setPercent(int percent);
    void setLiked(bool liked);
    void setSaved(bool saved);
    // The marks have been read: the buttons work.
    void setActionStateLoaded(bool loaded);
    void setExporting(bool exporting);

    ArticleReadingRing *readingRing() const { return m_circle; }
    QToolButton *likeButton() const { return m_like; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *shareButton() const { return m_share; }

signals:
    void likeClicked();
    void saveClicked();
    void shareClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    DiscoveryGlass *m_glass;
    ArticleReadingRing *m_circle;
    QToolButton *m_like;
    QToolButton *m_save;
    QToolButton *m_share;
    bool m_liked = false;
    bool m_saved = false;
    bool m_loaded = false;
    bool m_exporting = false;
};
