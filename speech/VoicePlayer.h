// The voice: the recording carried inside the program, written out to a private voice file at
// start, and the player that speaks slices of it.
#pragma once

#include "platform/AudioOutput.h"
#include "speech/PiecePlayer.h"

#include <QString>

class VoicePlayer : public PiecePlayer
{
public:
    VoicePlayer() = default;
    ~VoicePlayer() override;

    // Writes the embedded recording to a new voice file in the temporary directory ($TEMP, else
    // $TMPDIR, else the system's) and opens the player on it. Returns false, with the reason,
    // when there will be no voice; the program goes on silent.
    bool Prepare(QString *error = nullptr);

    // Closes the player and deletes the voice file. Never fails.
    void Release();

    bool isOpen() const { return m_output.isOpen(); }
    QString voiceFile() const { return m_voiceFile; }

    // Requests the slice and sleeps out its length; throws PlatformError when the player is not
    // open.
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    void WarmUp() override { m_output.warmUp(); }

    // The directory the voice file goes to.
    static QString tempDirectory();

private:
    AudioOutput m_output;
    QString m_voiceFile;
};
