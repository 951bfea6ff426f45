#include "speech/VoicePlayer.h"

#include "platform/PlatformError.h"
#include "speech/PieceList.h"

#include <QFile>
#include <QResource>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Creates a new file for the voice: never an existing file or link, readable by this user only,
// and named uniquely so that two running clocks do not share one.
QString writeVoiceFile(QByteArrayView wave)
{
    const QString dir = VoicePlayer::tempDirectory();
    QByteArray path = QFile::encodeName(dir + QStringLiteral("/aaa-XXXXXX.wav"));
    const int fd = mkstemps(path.data(), 4);
    if (fd < 0)
        throw PlatformError(QStringLiteral("Cannot create the voice file in %1: %2").arg(dir, systemError()));
    const char *p = wave.constData();
    qsizetype left = wave.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = systemError();
            ::close(fd);
            ::unlink(path.constData());
            throw PlatformError(QStringLiteral("Cannot write the voice file: %1").arg(reason));
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0) {
        const QString reason = systemError();
        ::unlink(path.constData());
        throw PlatformError(QStringLiteral("Cannot write the voice file: %1").arg(reason));
    }
    return QFile::decodeName(path);
}

// The program's pages that held the recording are read once, to write the voice file; the system
// may take them back (they are read from the program's file again should anything look).
void releasePages(QByteArrayView bytes)
{
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr begin = (quintptr(bytes.data()) + page - 1) & ~(page - 1);
    const quintptr end = (quintptr(bytes.data()) + quintptr(bytes.size())) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

} // namespace

VoicePlayer::~VoicePlayer()
{
    Release();
}

void VoicePlayer::PrepareInBackground(std::function<void(bool ok, const QString &error)> done)
{
    waitPrepared();
    m_prepared = false;
    m_preparing = std::thread([this, done = std::move(done)] {
        QString error;
        const bool ok = Prepare(&error);
        m_prepared = true;
        if (done)
            done(ok, error);
    });
}

void VoicePlayer::waitPrepared()
{
    if (m_preparing.joinable())
        m_preparing.join();
}

bool VoicePlayer::waitPrepared(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_prepared) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waitPrepared(); // only the call of `done` is left of it
    return true;
}

void VoicePlayer::WarmUp()
{
    // A stream being connected right now is as warm as it gets: do not wait for it.
    if (m_prepared)
        m_output.warmUp();
}

QString VoicePlayer::tempDirectory()
{
    for (const char *name : {"TEMP", "TMPDIR"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("/tmp");
}

bool VoicePlayer::Prepare(QString *error)
{
    try {
        // The recording is stored uncompressed in the program: written out from where it lies.
        const QResource resource(QStringLiteral(":/voice.wav"));
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
            throw PlatformError(QStringLiteral("The voice recording is missing from the program"));
        const QByteArrayView wave(resource.data(), resource.size());
        m_voiceFile = writeVoiceFile(wave);
        releasePages(wave);
        QString reason;
        m_output.setMediaName(QStringLiteral("Время"));
        if (!m_output.open(m_voiceFile, &reason))
            throw PlatformError(reason);
        return true;
    } catch (const PlatformError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

void VoicePlayer::Release()
{
    // A preparation waiting for a sound server that does not answer would hold the caller (the
    // program's exit) for seconds: it gives up instead, within milliseconds.
    m_output.setOpenCancelled(true);
    waitPrepared();
    m_output.setOpenCancelled(false);
    m_output.close();
    if (!m_voiceFile.isEmpty()) {
        ::unlink(QFile::encodeName(m_voiceFile).constData());
        m_voiceFile.clear();
    }
}

void VoicePlayer::checkOpen()
{
    // The caller is the clock's window thread: a preparation held by a sound server that does not
    // answer would freeze the clock until it gives up.
    if (!waitPrepared(PreparedWithin) || !m_output.isOpen())
        throw PlatformError(QStringLiteral("No MCI device open"));
}

void VoicePlayer::Speak(const PieceList &speech, QObject *context)
{
    if (!speech.pieces().empty())
        checkOpen();
    std::vector<AudioOutput::Slice> slices;
    slices.reserve(speech.pieces().size());
    for (const PieceList::Piece &p : speech.pieces())
        slices.push_back({p.start, p.end, p.atMs});
    // The moment the speech starts, for the sound and for its cues alike.
    const auto now = std::chrono::steady_clock::now();
    m_output.play(slices, now);
    m_pieceDue.reset(); // a piece played after this is not timed from an earlier one
    for (const PieceList::Cue &cue : speech.cues()) {
        const auto due = now + std::chrono::milliseconds(cue.atMs);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        QTimer::singleShot(std::max<std::chrono::milliseconds::rep>(0, left.count()), Qt::PreciseTimer, context,
                           cue.action);
    }
}

void VoicePlayer::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    checkOpen();
    // A piece asked for as soon as the previous one's wait is over follows on from the moment
    // that wait ended, not from when this thread got the processor back: a sleeping thread is
    // woken a little late, up to several milliseconds on a busy machine, and over the six or so
    // pieces of a time those moments would add up to gaps between the words and to a longer hold
    // of the thread. The slice goes into the stream at that moment too, so the words join as
    // their waits say. Otherwise the wait is counted from the moment the piece is handed over:
    // the output thread may take the processor for a moment as it starts the piece (it runs at
    // a higher priority), and that moment is part of the piece's time, not added to it.
    const auto now = std::chrono::steady_clock::now();
    const bool followsOn = m_pieceDue && now >= *m_pieceDue && now - *m_pieceDue <= FollowOnWithin;
    const auto from = followsOn ? *m_pieceDue : now;
    m_output.play(start, end, from);
    const qint64 wait = std::max<qint64>(0, qint64(end) - start + adjust);
    m_pieceDue = from + std::chrono::milliseconds(wait);
    std::this_thread::sleep_until(*m_pieceDue);
}
