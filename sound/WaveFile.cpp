/*
 * Holds the whole file in memory, walks its RIFF chunks for the format and the first data chunk,
 * then averages each frame's channels into one sample. The old result is cleared first and the
 * rate set last, so a failed read leaves no samples and a rate of 0.
 */
#include "sound/WaveFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

bool WaveFile::read(const QString &path, QString *error)
{
    QString reason;
    if (!error)
        error = &reason;
    samples.clear();
    sampleRate = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) {
        *error = QStringLiteral("%1 is not a WAVE file").arg(path);
        return false;
    }
    int format = 0, channels = 0, bits = 0, rate = 0;
    const uchar *data = nullptr;
    qsizetype dataSize = 0;
    for (qsizetype at = 12; at + 8 <= size;) {
        const quint32 chunkSize = qFromLittleEndian<quint32>(p + at + 4);
        const qsizetype body = at + 8;
        // A chunk may claim more bytes than the file has left; only those present are used.
        const qsizetype available = std::min<qsizetype>(chunkSize, size - body);
        if (memcmp(p + at, "fmt ", 4) == 0 && available >= 16) {
            format = qFromLittleEndian<quint16>(p + body);
            channels = qFromLittleEndian<quint16>(p + body + 2);
            rate = int(qFromLittleEndian<quint32>(p + body + 4));
            bits = qFromLittleEndian<quint16>(p + body + 14);
        } else if (memcmp(p + at, "data", 4) == 0 && !data) {
            data = p + body;
            dataSize = available;
        }
        // Chunks are padded to even length: a size of 5 advances 6 bytes past the body.
        at = body + qsizetype(chunkSize) + (chunkSize & 1);
    }
    // Checked after the walk, so the chunks may come in either order. A rate too big for int turns
    // negative and is refused here.
    if (format != 1 || channels < 1 || channels > 8 || (bits != 8 && bits != 16) || rate < 1000
        || rate > 192000 || !data) {
        *error = QStringLiteral("%1 holds no 8- or 16-bit PCM sound").arg(path);
        return false;
    }
    const int frameBytes = channels * bits / 8;
    // An incomplete last frame is dropped: 7 bytes of 16-bit stereo give one frame.
    const qsizetype frames = dataSize / frameBytes;
    samples.resize(size_t(frames));
    for (qsizetype f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            const uchar *s = data + f * frameBytes + c * bits / 8;
            // 8-bit silence is 128: 0 becomes -32768, 255 becomes 32512.
            sum += bits == 8 ? (int(*s) - 128) * 256 : int(qFromLittleEndian<qint16>(s));
        }
        samples[size_t(f)] = qint16(sum / channels);
    }
    sampleRate = rate;
    return true;
}
