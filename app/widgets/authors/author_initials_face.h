#pragma once

#include <QString>
#include <QWidget>

// The face of a circle without a portrait: the initials in bold serif, light cream on a dark green diagonal
// gradient, filling the widget's circle.
class AuthorInitialsFace : public QWidget {
public:
    explicit AuthorInitialsFace(QString initials, QWidget *parent = nullptr);

    const QString &initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
};
