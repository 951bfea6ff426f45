// A whole speech noted before it is played: the pieces the composer asks for, each with the moment
// it starts, the words they say, and the cues to run at given moments of it (the end of a spoken
// time, the start of its minute), so that a player can be handed the speech in one call, as the
// recording's slices or as text.
#pragma once

#include "speech/PiecePlayer.h"

#include <QString>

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
    struct WordAt
    {
        QString text;
        size_t beforePiece; // how many pieces come before its first
    };

    // Notes the piece at the moment the wait of the piece before ends.
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    // Notes the word that the pieces from here on say.
    void Word(const QString &text) override;
    // Runs `action` when the speech has come this far: once the wait of the last piece noted is
    // over.
    void cue(std::function<void()> action);

    const std::vector<Piece> &pieces() const { return m_pieces; }
    const std::vector<Cue> &cues() const { return m_cues; }
    const std::vector<WordAt> &words() const { return m_words; }
    // The words said, in turn, one space between two: "тринадцать часов пять минут".
    QString text() const;
    // How long the speech holds the voice: where the wait of its last piece ends.
    qint64 lengthMs() const { return m_lengthMs; }

private:
    std::vector<Piece> m_pieces;
    std::vector<Cue> m_cues;
    std::vector<WordAt> m_words;
    qint64 m_lengthMs = 0;
};
