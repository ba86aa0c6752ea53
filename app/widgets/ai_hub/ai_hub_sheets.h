#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class AiHubController;
class QVBoxLayout;

// A hub sheet's content: the title (extra bold) with "Жабу", and a scrolling body made afresh on every change of
// the hub, so the sheet shows the new state while it stays open.
class AiHubSheetFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;

    AiHubSheetFrame(AiHubController &controller, const QString &title, std::function<QWidget *()> body,
        QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    void rebuild();

signals:
    void closeRequested();

private:
    std::function<QWidget *()> m_makeBody;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
};

// The settings of the current mode: the target languages, the image sizes or the script direction.
QWidget *buildAiHubSettings(AiHubController &controller);

// The chat history: every job newest first, a status card each, and "Жаңарту".
QWidget *buildAiHubHistory(AiHubController &controller);
