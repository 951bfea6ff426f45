// The analog dial: tick marks, numerals and three hands, drawn straight onto a surface that keeps its pixels.
#pragma once

#include <QColor>

class DrawingSurface;

// The dial's face (the tooltip background colour, fixed so that erasing always matches the face),
// and the ink.
inline const QColor clInfoBk(255, 255, 225);
inline const QColor clBlack(0, 0, 0);

// Draws the twelve tick marks with the surface's current pen, the numerals 12, 3, 6 and 9 on
// `faceColour`, and then the hands. Paints no background.
void DrawDial(DrawingSurface &surface, const QColor &faceColour);

// Moves the hands to the current time without repainting the dial: draws every hand at its previous
// position in the face colour, then every hand at its current position in black. Leaves the pen
// black and 1 pixel wide.
void DrawHands(DrawingSurface &surface);

// Draws one hand from its short tail through the centre to its tip, with the current pen.
// handKind: 1 second, 2 minute, 3 hour (the only kind turning 1/12 of a circle per unit; the
// others turn 1/60). erase 0: the hand at `value`; erase 1: the hand one unit before `value` (59
// before 0), which is the position the previous draw left. The tip is pulled in a little on the
// four axis values (0, 15, 30, 45), and on the erase of the position just after them, so that the
// erase covers what was drawn.
void DrawHand(int handKind, int value, int erase, int length, DrawingSurface &surface);
