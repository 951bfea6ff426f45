// The voice: the recording carried inside the program, written out to a private voice file at
// start, and the player that speaks slices of it.
#pragma once

#include "sound/AudioOutput.h"
#include "speech/PiecePlayer.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

class VoicePlayer : public PiecePlayer
{
public:
    VoicePlayer() = default;
    ~VoicePlayer() override;

    // Writes the embedded recording to a new voice file in the temporary directory ($TEMP, else
    // $TMPDIR, else the system's) and opens the player on it. Returns false, with the reason,
    // when there will be no voice; the program goes on silent.
    bool Prepare(QString *error = nullptr);
    // The same on a thread of its own, so that a window does not wait for the sound server before
    // it appears; `done` is then called with the outcome on that thread. Every other call but
    // WarmUp and Release waits for the preparation to end first (PlayPiece for PreparedWithin at
    // most); Release makes it give up before it waits.
    void PrepareInBackground(std::function<void(bool ok, const QString &error)> done);

    // Closes the player and deletes the voice file. Never fails; a preparation still waiting for
    // the sound server gives up at once.
    void Release();

    bool isOpen() { return waitPrepared(), m_output.isOpen(); }
    QString voiceFile() { return waitPrepared(), m_voiceFile; }

    // Requests the slice and sleeps out its length; throws PlatformError when the player is not
    // open, or is still being prepared PreparedWithin after the call (the sound server does not
    // answer). A piece asked for within FollowOnWithin of the end of the previous piece's wait is
    // timed from that end, so that late wake-ups do not add up over a spoken time.
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    // Hands the whole speech to the output thread, which places every piece in the stream at its
    // moment, and returns at once; the cues run from the event loop of the context's thread. Throws
    // as PlayPiece does, before anything plays or is cued.
    void Speak(const PieceList &speech, QObject *context) override;
    void WarmUp() override;

    // The directory the voice file goes to.
    static QString tempDirectory();

    static constexpr std::chrono::milliseconds FollowOnWithin{20};
    // How long a piece waits for a preparation still running.
    static constexpr std::chrono::milliseconds PreparedWithin{1000};

private:
    // Throws PlatformError("No MCI device open") unless the player is open, waiting for a
    // preparation under way PreparedWithin at most.
    void checkOpen();
    void waitPrepared();
    // The same, for at most `limit`; false when the preparation is still running then.
    bool waitPrepared(std::chrono::milliseconds limit);

    AudioOutput m_output;
    std::thread m_preparing;
    std::atomic<bool> m_prepared{true}; // no preparation is running
    QString m_voiceFile;
    // When the wait of the last piece played ended, or was due to end.
    std::optional<std::chrono::steady_clock::time_point> m_pieceDue;
};
