#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class AiHubController;
struct AiAssistantTextJobStartResult;
struct AiHubState;

// Sending from the hub's composer: the guard and the pending turn, the four modes' submissions, the image mode's
// reference images, the attachment sheet's choices and pasting into the script input.
class AiHubSender {
public:
    explicit AiHubSender(AiHubController &hub);

    QCoro::Task<> sendChatMessage();
    QCoro::Task<> pickSourceImages();
    void removeSourceImageAt(int index);
    QCoro::Task<> openChatAttachments();
    void pasteScriptInput();

private:
    QCoro::Task<> submitArticle();
    QCoro::Task<> submitTranslation();
    QCoro::Task<> submitImage();
    QCoro::Task<> submitScriptConversion();
    // Article and translation: the input's checks, the start and its merge.
    QCoro::Task<> submitTextJob(bool translation);
    void takeStartResult(AiHubState &state, const AiAssistantTextJobStartResult &result) const;
    QCoro::Task<> attachMedia(QString choice);

    AiHubController &m_hub;
};
