// Says spoken times offline into WAV files, exactly as the clock plays them: the composer's slices
// of a voice recording, each started when the wait of the one before is over, through the output
// thread's own slice sequence (its edge ramps, a slice cut off by the next).
//
//   speak_times VOICE.wav OUT_DIR [HH:MM ...]
//
// Writes OUT_DIR/HH-MM.wav (16-bit mono, at the recording's rate) for each time given, or for all
// 1,440 times of the day. The listening bench (bench/listen.sh) hears these.
#include "sound/SliceSequence.h"
#include "sound/WaveFile.h"
#include "speech/Composer.h"
#include "speech/PiecePlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Notes each piece at the stream frame where the clock's output thread starts it. Pieces follow
// on from the end of the previous piece's wait, as the player times them.
class OfflinePlayer : public PiecePlayer
{
public:
    explicit OfflinePlayer(const WaveFile &voice)
        : m_voice(voice)
    {
    }

    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override
    {
        m_pieces.push_back({frameAt(start), frameAt(end), m_elapsedMs * m_voice.sampleRate / 1000});
        m_elapsedMs += std::max<qint64>(0, qint64(end) - start + adjust);
    }

    // Everything said so far, rendered, until the last slice has ended.
    std::vector<qint16> render() const
    {
        qint64 length = 0;
        for (const Piece &p : m_pieces)
            length = std::max(length, p.at + (p.end - p.begin));
        std::vector<qint16> out(static_cast<size_t>(length));
        SliceSequence slices(m_voice.sampleRate);
        size_t next = 0;
        for (qint64 frame = 0; frame < length; ++frame) {
            // A piece is handed over when its moment comes, replacing one still waiting.
            while (next < m_pieces.size() && m_pieces[next].at <= frame) {
                slices.queue(m_pieces[next].begin, m_pieces[next].end, m_pieces[next].at);
                ++next;
            }
            out[size_t(frame)] = slices.next(m_voice.samples, frame);
        }
        return out;
    }

private:
    struct Piece
    {
        qint64 begin, end, at;
    };

    // As the output maps a millisecond of the recording to its frame.
    qint64 frameAt(qint32 ms) const
    {
        return std::clamp<qint64>(qint64(ms) * m_voice.sampleRate / 1000, 0, qint64(m_voice.samples.size()));
    }

    const WaveFile &m_voice;
    std::vector<Piece> m_pieces;
    qint64 m_elapsedMs = 0;
};

bool writeWave(const QString &path, const std::vector<qint16> &samples, int rate)
{
    QByteArray data(44 + qsizetype(samples.size()) * 2, '\0');
    char *p = data.data();
    const auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    const auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    std::memcpy(p, "RIFF", 4);
    u32(4, quint32(data.size() - 8));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, 1);
    u32(24, quint32(rate));
    u32(28, quint32(rate) * 2);
    u16(32, 2);
    u16(34, 16);
    std::memcpy(p + 36, "data", 4);
    u32(40, quint32(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian(samples[i], p + 44 + 2 * i);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: speak_times VOICE.wav OUT_DIR [HH:MM ...]\n", stderr);
        return 2;
    }
    WaveFile voice;
    QString error;
    if (!voice.read(args[0], &error)) {
        std::fprintf(stderr, "speak_times: %s\n", qPrintable(error));
        return 1;
    }
    QStringList times = args.mid(2);
    if (times.isEmpty()) {
        for (int h = 0; h < 24; ++h)
            for (int m = 0; m < 60; ++m)
                times << QStringLiteral("%1:%2").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0'));
    }
    QDir().mkpath(args[1]);
    for (const QString &time : times) {
        const QStringList parts = time.split(u':');
        bool okHour = false, okMinute = false;
        const int hour = parts.size() == 2 ? parts[0].toInt(&okHour) : -1;
        const int minute = parts.size() == 2 ? parts[1].toInt(&okMinute) : -1;
        if (!okHour || !okMinute || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
            std::fprintf(stderr, "speak_times: not a time: %s\n", qPrintable(time));
            return 2;
        }
        OfflinePlayer player(voice);
        Composer::SayNumber(player, quint16(hour), Composer::KindHour);
        Composer::SayNumber(player, quint16(minute), Composer::KindMinute);
        const QString path = QStringLiteral("%1/%2-%3.wav")
                                 .arg(args[1])
                                 .arg(hour, 2, 10, QChar(u'0'))
                                 .arg(minute, 2, 10, QChar(u'0'));
        if (!writeWave(path, player.render(), voice.sampleRate)) {
            std::fprintf(stderr, "speak_times: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
