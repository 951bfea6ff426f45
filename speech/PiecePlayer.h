// Something that plays one slice of the voice recording and then waits out its length.
#pragma once

#include <QtGlobal>

class PiecePlayer
{
public:
    virtual ~PiecePlayer() = default;

    // Plays the recording from start to end (milliseconds) and returns after end - start + adjust
    // milliseconds, counted from the end of the previous piece's wait when this piece follows it
    // at once. A request made while an earlier piece still sounds replaces it, so a negative
    // adjust cuts off the end of the piece.
    virtual void PlayPiece(qint32 start, qint32 end, qint32 adjust) = 0;

    // Speech is likely within seconds: get ready, so that it starts without delay.
    virtual void WarmUp() {}
};
