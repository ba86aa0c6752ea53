#pragma once

#include <QWidget>

class StorageNotice;
class ZazeText;

// Lays a raised amber bar over the top edge of its child while storage is limited; the child is never rebuilt or
// moved. The bar's text goes through the script-aware text element, so it follows the script setting.
class StorageWarningBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Құрылғы storage рұқсаты шектеулі");

    StorageWarningBanner(StorageNotice &notice, QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QWidget *bar() const { return m_bar; }
    ZazeText *text() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showLimited(bool limited);

    QWidget *m_child;
    QWidget *m_bar;
    ZazeText *m_text;
};
