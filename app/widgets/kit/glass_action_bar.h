#pragma once

#include <QList>
#include <QWidget>

// The bottom bar of a page: a title and its actions on a glass card at most 1100 wide, side by side on wide
// screens, stacked when narrow or with large text.
class GlassActionBar : public QWidget {
public:
    GlassActionBar(QWidget *title, QList<QWidget *> actions, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The width each action gets at the bar's current size.
    qreal actionWidth() const;
    bool isCompact() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the pieces out for an outer width and answers the height used.
    int arrange(int width, bool apply) const;
    qreal innerWidth(int outerWidth) const;

    QWidget *m_glass;
    QWidget *m_title;
    QList<QWidget *> m_actions;
};
