#pragma once

class QWidget;

// The pieces of landed subsystems that the AI tab's stand-in shows until the hub takes them: the dubbing tile,
// over the signed-in user's token.
QWidget *makeAiTabPieces(QWidget *parent);
