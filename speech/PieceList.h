// A whole speech noted before it is played: the pieces the composer asks for, each with the moment
// it starts, and the cues to run at given moments of it (the end of a spoken time, the start of its
// minute), so that a player can be handed the speech in one call.
#pragma once

#include "speech/PiecePlayer.h"

#include <functional>
#include <vector>

class PieceList : public PiecePlayer
{
public:
    struct Piece
    {
        qint32 start, end, adjust;
        qint64 atMs; // from the start of the speech
    };
    struct Cue
    {
        qint64 atMs;
        size_t beforePiece; // how many pieces come before it
        std::function<void()> action;
    };

    // Notes the piece at the moment the wait of the piece before ends.
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    // Runs `action` when the speech has come this far: once the wait of the last piece noted is
    // over.
    void cue(std::function<void()> action);

    const std::vector<Piece> &pieces() const { return m_pieces; }
    const std::vector<Cue> &cues() const { return m_cues; }
    // How long the speech holds the voice: where the wait of its last piece ends.
    qint64 lengthMs() const { return m_lengthMs; }

private:
    std::vector<Piece> m_pieces;
    std::vector<Cue> m_cues;
    qint64 m_lengthMs = 0;
};
