/*
 * Gathers requested pieces in one list, which pieces() and log() turn into text when asked.
 * PlayPiece is what fills it; a scaled Speak calls it for each piece and leaves the cues to
 * timers, while an unscaled one is handed to the base class.
 */
#include "RecordingPlayer.h"

#include "platform/PlatformError.h"
#include "speech/PieceList.h"

#include <QTimer>

#include <cmath>

namespace {

QString startToEnd(qint32 start, qint32 end)
{
    return QStringLiteral("%1-%2").arg(start).arg(end);
}

} // namespace

void RecordingPlayer::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    if (failing) {
        ++refused;
        throw PlatformError(QStringLiteral("No MCI device open"));
    }
    m_pieces.append({start, end, adjust});
    if (onPiece)
        onPiece(start, end);
}

void RecordingPlayer::Speak(const PieceList &speech, QObject *context)
{
    if (timeScale == 0) {
        PiecePlayer::Speak(speech, context);
        return;
    }
    // While failing, the first piece throws out of this loop, so no cue gets scheduled.
    for (const PieceList::Piece &p : speech.pieces())
        PlayPiece(p.start, p.end, p.adjust);
    // A cue at 500 ms with timeScale 0.1 fires after 50 ms. Qt drops it if context is destroyed
    // first.
    for (const PieceList::Cue &cue : speech.cues())
        QTimer::singleShot(int(std::lround(double(cue.atMs) * timeScale)), Qt::PreciseTimer, context, cue.action);
}

QStringList RecordingPlayer::pieces() const
{
    QStringList out;
    for (const Piece &p : m_pieces)
        out << startToEnd(p.start, p.end);
    return out;
}

QStringList RecordingPlayer::log() const
{
    QStringList out;
    for (const Piece &p : m_pieces) {
        QString piece = startToEnd(p.start, p.end);
        // %+d writes the sign of a positive adjust too, so 20 gives "7230-7900+20".
        if (p.adjust != 0)
            piece += QString::asprintf("%+d", p.adjust);
        out << piece;
    }
    return out;
}

void RecordingPlayer::clear()
{
    m_pieces.clear();
}
