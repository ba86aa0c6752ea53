#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;
class ZazeText;

// The inside of the authentication header card: the badge beside the title and subtitle where the card gives
// it 420 or more, above them where it is narrower; the chips, wrapped, under the text.
class AuthHeaderContent : public QWidget {
public:
    static constexpr int kSideBySideWidth = 420;

    AuthHeaderContent(QWidget *badge, const QString &title, const QString &subtitle, QList<QWidget *> highlights,
        QWidget *parent = nullptr);

    bool badgeBesideText() const { return m_besideText; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrangeFor(int width);

    QBoxLayout *m_row;
    QWidget *m_badge;
    bool m_besideText = false;
};
