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

// The composer over a registered user's capability with an article typed and queued voice notes: with an error
// line, the same in two lines, or with two notes selected.
enum class Composer { Normal, Compact, Selection };
QWidget *composer(Composer form);
enum class Sheet { ImageSettings, TranslationSettings, History, ToolsGuest, ToolsAdmin };
// One of the hub's sheets on its white panel.
QWidget *sheet(Sheet which);
// The timeline with every kind of turn over three days.
QWidget *timeline();
enum class VoiceDialog { PromptFirstDownload, Behaviour, Context };
QWidget *voiceDialog(VoiceDialog which);

} // namespace galleryAiHub
