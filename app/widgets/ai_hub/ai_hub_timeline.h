#pragma once

#include "app/controllers/ai_hub/ai_hub_state.h"

#include <QWidget>
#include <functional>

class AiHubController;
class PictureSourceLoader;
class QVBoxLayout;

// The hub's chat: the welcome block, then every turn oldest first with a day label where the day changes; the
// newest turn sits at the bottom. Rebuilt on every change of the hub. Voice notes themselves are drawn by the voice
// notes panel; their transcripts are turns here.
class AiHubTimeline : public QWidget {
    Q_OBJECT

public:
    AiHubTimeline(AiHubController &controller, PictureSourceLoader *pictures, QWidget *parent = nullptr);

    void rebuild();
    // The text put on the clipboard: transformed to the shown script unless `transform` is off.
    static QString formatTextForCopy(const QWidget *context, const QString &text, bool transform);
    // Arabic-script text reads right to left.
    static bool isArabicScript(const QString &text);

private:
    QWidget *buildWelcome();
    QWidget *buildTurn(const AiChatTurn &turn);
    QWidget *buildAssistantBody(const AiChatTurn &turn, const std::optional<QString> &answer);
    QWidget *buildImage(const AiAssistantTextJob &job);
    QWidget *selectableText(const QString &text, bool transform);
    void copyText(const QString &text, bool transform, const QString &message);

    AiHubController &m_controller;
    PictureSourceLoader *m_pictures;
    QVBoxLayout *m_column;
};
