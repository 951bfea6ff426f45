// A timer for things that change with the wall clock's second. All of them tick together from one
// timer aimed just past each whole second of the time source, so that the faces, the alarm checks
// and the announcement scheduler wake the process once a second between them, not each on its
// own. A timer of N seconds times out at every N-th of those ticks; an interval under a second
// ticks every second.
#pragma once

#include <QObject>

class SecondTimer : public QObject
{
    Q_OBJECT

public:
    explicit SecondTimer(int intervalMs, QObject *parent = nullptr);
    ~SecondTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return m_intervalMs; }
    // Takes effect from the next tick; the count of seconds starts again.
    void setInterval(int ms);

Q_SIGNALS:
    void timeout();

private:
    friend class SecondTicks;
    void tick();

    int m_intervalMs;
    int m_seconds = 0;     // ticks since the last timeout
    bool m_active = false;
    bool m_running = false; // inside its timeout: a tick meanwhile (a nested event loop) is skipped
};
