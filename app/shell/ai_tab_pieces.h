#pragma once

class Clock;
class QWidget;

// The pieces of landed subsystems that the AI tab's stand-in shows until the hub takes them: the AI secretary's
// card, which opens the secretary, and the dubbing tile, over the signed-in user's token.
QWidget *makeAiTabPieces(Clock &clock, QWidget *parent);
