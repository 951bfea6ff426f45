/*
 * Notes words and cues with the number of pieces before them; the plain Speak merges the lists by
 * these counts and leaves timing to PlayPiece.
 */
#include "speech/PieceList.h"

#include <algorithm>

void PieceList::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    m_pieces.push_back({start, end, adjust, m_lengthMs});
    // The wait, not the slice's length, counts: 7230 to 7900 with adjust -20 adds 650; a negative
    // wait adds nothing.
    m_lengthMs += std::max<qint64>(0, qint64(end) - start + adjust);
}

void PieceList::Word(const QString &text)
{
    m_words.push_back({text, m_pieces.size()});
}

QString PieceList::text() const
{
    QString text;
    for (const auto &word : m_words) {
        if (!text.isEmpty())
            text += u' ';
        text += word.text;
    }
    return text;
}

void PieceList::cue(std::function<void()> action)
{
    m_cues.push_back({m_lengthMs, m_pieces.size(), std::move(action)});
}

void PiecePlayer::Speak(const PieceList &speech, QObject *)
{
    const std::vector<PieceList::Piece> &pieces = speech.pieces();
    auto word = speech.words().begin();
    auto cue = speech.cues().begin();
    const auto cuesUpTo = [&](size_t piece) {
        for (; cue != speech.cues().end() && cue->beforePiece <= piece; ++cue)
            if (cue->action)
                cue->action();
    };
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Cues due at this piece run before its word is told.
        cuesUpTo(k);
        for (; word != speech.words().end() && word->beforePiece <= k; ++word)
            Word(word->text);
        PlayPiece(pieces[k].start, pieces[k].end, pieces[k].adjust);
    }
    // Cues noted after the last piece, or with no pieces at all.
    cuesUpTo(pieces.size());
}
