#include "speech/PieceList.h"

#include <algorithm>

void PieceList::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    m_pieces.push_back({start, end, adjust, m_lengthMs});
    m_lengthMs += std::max<qint64>(0, qint64(end) - start + adjust);
}

void PieceList::cue(std::function<void()> action)
{
    m_cues.push_back({m_lengthMs, m_pieces.size(), std::move(action)});
}

void PiecePlayer::Speak(const PieceList &speech, QObject *)
{
    const std::vector<PieceList::Piece> &pieces = speech.pieces();
    auto cue = speech.cues().begin();
    const auto cuesUpTo = [&](size_t piece) {
        for (; cue != speech.cues().end() && cue->beforePiece <= piece; ++cue)
            if (cue->action)
                cue->action();
    };
    for (size_t k = 0; k < pieces.size(); ++k) {
        cuesUpTo(k);
        PlayPiece(pieces[k].start, pieces[k].end, pieces[k].adjust);
    }
    cuesUpTo(pieces.size());
}
