#include "speech/ReaderVoice.h"

#include "speech/PieceList.h"

#include <QObject>
#include <QTimer>

#include <exception>
#include <limits>
#include <mutex>

// A speech handed to the service: the copy of it whose cues run as it goes, and the object on the
// context's thread that the service's reports are posted to (gone with the context, or once the
// speech is over).
struct ReaderVoice::Flight
{
    PieceList speech;
    size_t cuesRun = 0;
    bool over = false;
    bool begun = false;
    QTimer *deadline = nullptr; // a child of receiver

    std::mutex lock;
    QObject *receiver = nullptr; // under lock: cleared as it is destroyed

    void runCues(size_t upTo)
    {
        const auto &cues = speech.cues();
        while (cuesRun < upTo && cuesRun < cues.size()) {
            const auto &action = cues[cuesRun++].action;
            if (action)
                action();
        }
    }

    // Posts `call` to the receiver's thread, unless it is gone.
    void post(std::function<void()> call)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }
};

ReaderVoice::ReaderVoice(PiecePlayer &own, SpeechService &service)
    : m_own(own)
    , m_service(service)
{
}

ReaderVoice::~ReaderVoice()
{
    for (const QPointer<QObject> &receiver : m_receivers)
        delete receiver.data();
}

void ReaderVoice::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    m_own.PlayPiece(start, end, adjust);
}

void ReaderVoice::WarmUp()
{
    if (!m_through)
        m_own.WarmUp();
}

QString ReaderVoice::ssml(const PieceList &speech)
{
    const auto &words = speech.words();
    const auto &cues = speech.cues();
    QString text = QStringLiteral("<speak>");
    size_t cue = 0;
    const auto marksUpTo = [&](size_t piece) {
        for (; cue < cues.size() && cues[cue].beforePiece <= piece; ++cue)
            text += QStringLiteral("<mark name=\"%1\"/>").arg(cue);
    };
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0)
            text += u' ';
        marksUpTo(words[w].beforePiece);
        text += words[w].text.toHtmlEscaped();
    }
    marksUpTo(std::numeric_limits<size_t>::max());
    text += QStringLiteral("</speak>");
    return text;
}

void ReaderVoice::Speak(const PieceList &speech, QObject *context)
{
    if (!m_through) {
        m_own.Speak(speech, context);
        return;
    }
    auto flight = std::make_shared<Flight>();
    flight->speech = speech;
    auto *receiver = new QObject(context);
    flight->receiver = receiver;
    std::erase_if(m_receivers, [](const QPointer<QObject> &r) { return r.isNull(); });
    m_receivers.emplace_back(receiver);
    QObject::connect(receiver, &QObject::destroyed, [flight] {
        std::lock_guard<std::mutex> guard(flight->lock);
        flight->receiver = nullptr;
    });
    flight->deadline = new QTimer(receiver);
    flight->deadline->setSingleShot(true);
    QObject::connect(flight->deadline, &QTimer::timeout, receiver,
                     [this, flight] { handle(flight, SpeechService::Event::End, {}); });
    flight->deadline->start(BeginWithin);
    // The receiver goes with the context or with this voice, and the reports with it.
    m_service.say(ssml(speech), [flight, this](SpeechService::Event event, const QString &mark) {
        flight->post([this, flight, event, mark] { handle(flight, event, mark); });
    });
}

void ReaderVoice::handle(const std::shared_ptr<Flight> &flight, SpeechService::Event event, const QString &mark)
{
    if (flight->over)
        return;
    using Event = SpeechService::Event;
    switch (event) {
    case Event::Begin:
        flight->begun = true;
        flight->deadline->start(EndWithin);
        return;
    case Event::Mark: {
        bool ok = false;
        const uint cue = mark.toUInt(&ok);
        if (ok)
            flight->runCues(size_t(cue) + 1);
        return;
    }
    case Event::Failed:
        if (!flight->begun && flight->cuesRun == 0) {
            flight->over = true;
            QObject *context = flight->receiver->parent();
            flight->receiver->deleteLater();
            try {
                m_own.Speak(flight->speech, context);
            } catch (const std::exception &e) {
                // Not said: what waits for its end follows all the same.
                flight->runCues(flight->speech.cues().size());
                if (onFailure)
                    onFailure(QString::fromUtf8(e.what()));
            }
            return;
        }
        break;
    case Event::End:
    case Event::Cancelled:
        break;
    }
    flight->over = true;
    flight->deadline->stop();
    flight->receiver->deleteLater();
    flight->runCues(flight->speech.cues().size());
}
