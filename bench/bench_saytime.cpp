// How long saying the time holds the clock's GUI thread, against the sum of the waits of the
// pieces it played: the hour and the minute said through the real window and the real voice,
// at spread times of the day.
#include "clock/U_clock.h"
#include "platform/TimeSource.h"
#include "speech/VoicePlayer.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Passes every piece on and adds up how long each one is to be waited for.
class WaitSum : public PiecePlayer
{
public:
    explicit WaitSum(PiecePlayer &inner)
        : m_inner(inner)
    {
    }
    void PlayPiece(qint32 start, qint32 end, qint32 adjust) override
    {
        const qint64 wait = std::max<qint64>(0, qint64(end) - start + adjust);
        ms += wait;
        ++pieces;
        waits.push_back(wait);
        const auto begin = std::chrono::steady_clock::now();
        m_inner.PlayPiece(start, end, adjust);
        inPlayer += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count()
            - double(wait);
    }
    void WarmUp() override { m_inner.WarmUp(); }

    qint64 ms = 0;
    int pieces = 0;
    double inPlayer = 0; // ms spent in the player beyond the waits: handing over, oversleeping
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

    // What the held time beyond the waits went on: the player (handing the piece over, sleeping
    // longer than asked) and the rest (the messages handled between the numbers, the composing).
    std::vector<double> over, held, inPlayer, between, sleptAlone;
    for (int i = 0; i < times; ++i) {
        // Hours and minutes spread over the day, so that every kind of number is said.
        const QDateTime at(QDate(2026, 12, 13), QTime((i * 7) % 24, (i * 13) % 60));
        TimeSource::set([at] { return at; });
        player.ms = 0;
        player.pieces = 0;
        player.inPlayer = 0;
        player.waits.clear();
        const auto begin = std::chrono::steady_clock::now();
        clock.BitBtn1Click(&clock);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        held.push_back(ms);
        over.push_back(ms - double(player.ms));
        inPlayer.push_back(player.inPlayer);
        between.push_back(over.back() - player.inPlayer);
        // The machine's own share: the same waits slept one after another with nothing else
        // to do, so that the figures above can be told from the system's timer and scheduler.
        const auto alone = std::chrono::steady_clock::now();
        for (const qint64 wait : player.waits)
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        sleptAlone.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - alone).count()
                             - double(player.ms));
    }
    clock.FormDestroy();
    std::printf("said %d times: GUI thread held median %.1f ms, max %.1f ms\n", times, quantile(held, 0.5),
                quantile(held, 1.0));
    std::printf("held minus the sum of the pieces' waits, ms: min %.2f, median %.2f, p90 %.2f, max %.2f\n",
                quantile(over, 0.0), quantile(over, 0.5), quantile(over, 0.9), quantile(over, 1.0));
    std::printf("of that in the player: median %.2f, max %.2f; between the pieces: median %.2f, max %.2f\n",
                quantile(inPlayer, 0.5), quantile(inPlayer, 1.0), quantile(between, 0.5), quantile(between, 1.0));
    std::printf("the same waits slept alone, beyond their sum: median %.2f, p90 %.2f, max %.2f\n",
                quantile(sleptAlone, 0.5), quantile(sleptAlone, 0.9), quantile(sleptAlone, 1.0));
    return 0;
}
