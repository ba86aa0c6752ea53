#pragma once

#include "app/widgets/kit/pressable.h"

// The card that opens the AI secretary: a microphone, the title, a line on what it does and a note that the model
// downloads separately, and a chevron. Pressing it runs the opener's action.
class AiSecretaryEntryCard : public Pressable {
    Q_OBJECT
public:
    explicit AiSecretaryEntryCard(std::function<void()> onOpen, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
