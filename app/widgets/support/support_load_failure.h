#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

// The support chat's view when its first load failed and nothing is held: the failure's message under a heading,
// and a retry button that is disabled while the retry runs.
class SupportLoadFailure : public QWidget {
public:
    SupportLoadFailure(const QString &message, std::function<void()> retry, bool busy, QWidget *parent = nullptr);

    QPushButton *retryButton() const { return m_retry; }

private:
    QPushButton *m_retry;
};
