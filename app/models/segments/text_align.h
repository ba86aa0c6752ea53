#pragma once

// Horizontal placement of a paragraph's lines. Start and End follow the writing direction; Left and Right do not.
enum class TextAlign { Left, Right, Center, Justify, Start, End };
