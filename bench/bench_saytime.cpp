// How long saying the time holds the clock's GUI thread, and when the window learns that the speech
// ended against the sum of the waits of the pieces it played: the hour and the minute said through
// the real window and the real voice, at spread times of the day.
#include "clock/U_clock.h"
#include "platform/TimeSource.h"
#include "speech/PieceList.h"
#include "speech/VoicePlayer.h"

#include <QApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Passes every speech on and adds up how long each of its pieces is to be waited for.
class WaitSum : public PiecePlayer
{
public:
    explicit WaitSum(PiecePlayer &inner)
        : m_inner(inner)
    {
    }
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override { m_inner.PlayPiece(start, end, adjust); }
    void Speak(const PieceList &speech, QObject *context) override
    {
        for (const PieceList::Piece &p : speech.pieces()) {
            const qint64 wait = std::max<qint64>(0, qint64(p.end) - p.start + p.adjust);
            ms += wait;
            ++pieces;
            waits.push_back(wait);
        }
        const auto begin = std::chrono::steady_clock::now();
        m_inner.Speak(speech, context);
        inPlayer += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    void WarmUp() override { m_inner.WarmUp(); }

    qint64 ms = 0;
    int pieces = 0;
    double inPlayer = 0; // ms spent handing the speech over
    std::vector<qint64> waits;

private:
    PiecePlayer &m_inner;
};

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[size_t(q * double(v.size() - 1))];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int times = argc > 1 ? std::atoi(argv[1]) : 100;
    VoicePlayer voice;
    QString error;
    if (!voice.Prepare(&error)) {
        std::fprintf(stderr, "no sound: %s\n", qPrintable(error));
        return 1;
    }
    WaitSum player(voice);
    TF_clock clock(&player);
    clock.show();
    QApplication::processEvents();

    // The thread is held by the command (composing, handing over); the end comes from the event
    // loop, a little after the waits are over.
    std::vector<double> over, held, inPlayer, sleptAlone;
    for (int i = 0; i < times; ++i) {
        // Hours and minutes spread over the day, so that every kind of number is said.
        const QDateTime at(QDate(2026, 12, 13), QTime((i * 7) % 24, (i * 13) % 60));
        TimeSource::set([at] { return at; });
        player.ms = 0;
        player.pieces = 0;
        player.inPlayer = 0;
        player.waits.clear();
        QEventLoop untilSaid;
        QObject::connect(&clock, &TF_clock::speechEnded, &untilSaid, &QEventLoop::quit);
        const auto begin = std::chrono::steady_clock::now();
        clock.BitBtn1Click(&clock);
        held.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        if (clock.speaking())
            untilSaid.exec();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        over.push_back(ms - double(player.ms));
        inPlayer.push_back(player.inPlayer);
        // The machine's own share: the same waits slept one after another with nothing else
        // to do, so that the figures above can be told from the system's timer and scheduler.
        const auto alone = std::chrono::steady_clock::now();
        for (const qint64 wait : player.waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        sleptAlone.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - alone).count()
                             - double(player.ms));
    }
    clock.FormDestroy();
    std::printf("said %d times: GUI thread held median %.2f ms, max %.2f ms\n", times, quantile(held, 0.5),
                quantile(held, 1.0));
    std::printf("of that handing the speech over: median %.2f ms, max %.2f ms\n", quantile(inPlayer, 0.5),
                quantile(inPlayer, 1.0));
    std::printf("the end reported after the sum of the pieces' waits, ms: min %.2f, median %.2f, p90 %.2f, max %.2f\n",
                quantile(over, 0.0), quantile(over, 0.5), quantile(over, 0.9), quantile(over, 1.0));
    std::printf("the same waits slept alone, beyond their sum: median %.2f, p90 %.2f, max %.2f\n",
                quantile(sleptAlone, 0.5), quantile(sleptAlone, 0.9), quantile(sleptAlone, 1.0));
    return 0;
}
