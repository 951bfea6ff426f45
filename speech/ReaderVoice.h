// The clock's speech through the screen reader's speech service (speech-dispatcher) instead of the
// recording: a whole speech is handed over as its words (PieceList::text), the composer's own, so
// that the service says them after, never over, what the screen reader says. Its cues run as the
// service reports the words reached (a mark before the word each cue stands at) and, at the latest,
// when it reports the end. A speech the service cannot take is said by the clock's own voice.
#pragma once

#include "sound/SpeechService.h"
#include "speech/PiecePlayer.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ReaderVoice : public PiecePlayer
{
public:
    // Speaks through `service`, or with `own`; both must outlive it.
    ReaderVoice(PiecePlayer &own, SpeechService &service);
    ~ReaderVoice() override;

    // While on, every whole speech goes to the service; while off, everything goes to the own voice.
    // Single pieces (PlayPiece) always go to the own voice.
    void setThroughService(bool on) { m_through = on; }
    bool throughService() const { return m_through; }

    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
    // Through the service: hands the speech's text over and returns at once, never throwing; its
    // cues run on the thread of `context` from its event loop, never once `context` is gone. A
    // speech the service refuses goes to the own voice then; should that throw, the speech's cues
    // run all the same and onFailure is told.
    void Speak(const PieceList &speech, QObject *context) override;
    // The own voice gets ready only while it is the one that speaks.
    void WarmUp() override;

    // The speech's words as the service is handed them: a <speak> element with a mark named after
    // the cue's number (0, 1...) before the first word said after each cue, the cues after the last
    // word last.
    static QString ssml(const PieceList &speech);

    // A speech handed over that the service has not reported ended this long after it began (or
    // after it was handed over, while it waits its turn behind the screen reader's speech) is taken
    // as ended: its cues run, so that the clock does not wait for ever for a service that broke.
    static constexpr std::chrono::milliseconds EndWithin{30000};
    static constexpr std::chrono::milliseconds BeginWithin{120000};

    // Told, on the context's thread, the message of a failure of the own voice that took over a
    // speech from the service.
    std::function<void(const QString &message)> onFailure;

private:
    struct Flight;
    void handle(const std::shared_ptr<Flight> &flight, SpeechService::Event event, const QString &mark);

    PiecePlayer &m_own;
    SpeechService &m_service;
    bool m_through = false;
    // The receivers of the speeches under way, which go with this voice (their reports call it).
    std::vector<QPointer<QObject>> m_receivers;
};
