#pragma once

#include <QString>
#include <QWidget>

// The page a button opens while the screen it names is not in the program yet: what is coming, in Kazakh, a
// sentence that it is not available yet, and a way back. Later screens replace their opener's use of it.
class PendingScreenPage : public QWidget {
public:
    PendingScreenPage(QString screenName, QWidget *parent = nullptr);

    const QString &screenName() const { return m_screenName; }
    // The Kazakh name of what a screen name stands for; never the class name itself.
    static QString title(const QString &screenName);

private:
    QString m_screenName;
};
