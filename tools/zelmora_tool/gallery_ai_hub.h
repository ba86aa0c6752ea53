#pragma once

class QWidget;

// The AI hub's pieces for the gallery, drawn from fixture state without any service.
namespace galleryAiHub {

enum class Banner { NoCapability, Guest, Registered, Unlimited, ResetTime };

QWidget *banner(Banner state);
QWidget *attachmentSheet();
// The avatar, the chips, a day label and the quota pills on one panel.
QWidget *chatPieces();
// Two bubbles on the chat backdrop.
QWidget *chatBubbles();
// The whole tab as it opens without a capability, made on the picture's page so that it finds its settings.
QWidget *screen(QWidget *page);

} // namespace galleryAiHub
