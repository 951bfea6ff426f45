// Something that plays one slice of the voice recording and then waits out its length, or a whole
// speech at once.
#pragma once

#include <QtGlobal>

class PieceList;
class QObject;
class QString;

class PiecePlayer
{
public:
    virtual ~PiecePlayer() = default;

    // Plays the recording from start to end (milliseconds) and returns after end - start + adjust
    // milliseconds, counted from the end of the previous piece's wait when this piece follows it
    // at once. A request made while an earlier piece still sounds replaces it, so a negative
    // adjust cuts off the end of the piece.
    virtual void PlayPiece(qint32 start, qint32 end, qint32 adjust) = 0;

    // The word, as it is written, that the pieces played next say (until the next word): the
    // composer tells each word before its pieces, so that a speech can also be given as text.
    // A player of the recording has nothing to do with it.
    virtual void Word(const QString &) {}

    // Plays a whole speech, each piece at its moment from now on, as PlayPiece called for each in
    // turn would, and runs the speech's cues at their moments on the thread of `context`, never
    // once `context` is gone. The voice returns at once and runs the cues from that thread's event
    // loop; this plain form plays the pieces with PlayPiece and runs each cue in between, before it
    // returns. A failure throws as PlayPiece does, and no cue after it runs.
    virtual void Speak(const PieceList &speech, QObject *context);

    // Speech is likely within seconds: get ready, so that it starts without delay.
    virtual void WarmUp() {}
};
