/*
 * Stands in for a real player in tests: a request is either counted and refused with an exception
 * or stored in order, and the stored ones are turned into text for comparison.
 */
#include "RecordingPlayer.h"

#include "platform/PlatformError.h"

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
        // The format writes the sign itself: 7230 to 7900 with adjust 20 becomes "7230-7900+20".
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
