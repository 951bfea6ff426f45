// A player that notes the pieces it is asked for instead of playing them, and can fail as a
// player that never opened does.
#pragma once

#include "speech/PiecePlayer.h"

#include <QList>
#include <QStringList>

#include <functional>

class RecordingPlayer : public PiecePlayer
{
public:
    // Notes the piece and then calls onPiece; while failing, notes nothing and throws
    // PlatformError("No MCI device open") instead.
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    // Notes the pieces of the whole speech at once. With timeScale 0 it runs the cues in between,
    // as though the speech took no time; otherwise it runs them from the event loop, timeScale
    // times their moments later, as the voice does.
    void Speak(const PieceList &speech, QObject *context) override;

    // Every piece asked for so far, as "start-end".
    QStringList pieces() const;
    // The same with each piece's adjust appended ("7230-7900-20") where it is not zero.
    QStringList log() const;
    // Forgets the pieces noted so far.
    void clear();

    bool failing = false;
    double timeScale = 0;
    int refused = 0; // requests thrown back while failing
    // Called with each piece once it is noted (pieces() already holds it).
    std::function<void(qint32 start, qint32 end)> onPiece;

private:
    struct Piece
    {
        qint32 start, end, adjust;
    };
    QList<Piece> m_pieces;
};
