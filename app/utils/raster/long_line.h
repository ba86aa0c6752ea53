#pragma once

class QLineF;
class QPainter;

// Draws `line` with the painter's pen. Qt's smoothed filler walks every row of a shape's edges once for each band
// of rows it renders, so a line across many rows costs about the square of their number: such a line is drawn as
// pieces of itself, each clipped to its own strip of device rows with its ends outside the strip.
void drawLongLine(QPainter &painter, const QLineF &line);
