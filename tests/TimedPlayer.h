// Passes pieces on to a real player and notes when each was requested.
#pragma once

#include "speech/PieceList.h"
#include "speech/PiecePlayer.h"

#include <chrono>
#include <vector>

struct TimedRequest
{
    qint32 start, end, adjust;
    std::chrono::steady_clock::time_point at;
    int burst; // the requests of one burst follow each other back to back
};

class TimedPlayer : public PiecePlayer
{
public:
    explicit TimedPlayer(PiecePlayer &inner)
        : m_inner(inner)
    {
    }

    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override
    {
        requests.push_back({start, end, adjust, std::chrono::steady_clock::now(), burst});
        m_inner.PlayPiece(start, end, adjust);
    }

    // A whole speech: each piece noted at the moment it is to start, as PlayPiece would have been
    // called for it.
    void Speak(const PieceList &speech, QObject *context) override
    {
        const auto now = std::chrono::steady_clock::now();
        m_inner.Speak(speech, context);
        for (const PieceList::Piece &p : speech.pieces())
            requests.push_back({p.start, p.end, p.adjust, now + std::chrono::milliseconds(p.atMs), burst});
    }

    std::vector<TimedRequest> requests;
    int burst = 0; // set between bursts by the caller

private:
    PiecePlayer &m_inner;
};
