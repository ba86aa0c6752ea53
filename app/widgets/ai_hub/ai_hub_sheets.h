#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class AiHubController;
class QVBoxLayout;

// A hub sheet's content: the title (extra bold) with "Жабу", and a scrolling body made afresh on every change of
// the hub, so the sheet shows the new state while it stays open. The new body keeps the old one's scroll place
// and focused control; a rebuild waits for a press on the body to be released.
class AiHubSheetFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;

    AiHubSheetFrame(
        AiHubController &controller, const QString &title, std::function<QWidget *()> body, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    void rebuild();

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The object names from the holder down to the focused widget; empty when the focus is elsewhere.
    static QString focusPath(QWidget *holder);
    static QWidget *widgetAt(QWidget *holder, const QString &path);

    std::function<QWidget *()> m_makeBody;
    bool m_rebuildAfterPress = false;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_body;
};

// The settings of the current mode: the target languages, the image sizes or the script direction.
QWidget *buildAiHubSettings(AiHubController &controller);

// The chat history: every job newest first, a status card each, and "Жаңарту".
QWidget *buildAiHubHistory(AiHubController &controller);
