#pragma once

#include "app/controllers/ai_hub/ai_hub_controller.h"

#include <QWidget>
#include <functional>

// The quota banner: the tier, today's text and image use and the limits as pills under a titled heading with
// the summary; "Кіру" and "Жаңарту" where the tier offers them. Draws what it is given.
class AiHubCapabilityBanner : public QWidget {
public:
    AiHubCapabilityBanner(const AiHubBanner &banner, std::function<void()> onSignIn, std::function<void()> onRefresh,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
