// A private PulseAudio server that a test starts, kills and starts again on the same socket,
// with a null sink "out" (22050 Hz mono, so that what is played is recorded bit for bit).
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>

class PulseServer
{
public:
    // Points this process and the programs it starts (pactl, parec) at the server's socket;
    // no server answers there yet.
    PulseServer();
    ~PulseServer() { kill(); }
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // Starts the server and waits until it answers; false, with pulseaudio's log, when it
    // does not.
    bool start(QString *error);
    // Kills the server outright, as a crash would, and waits for it to be gone. Safe from any
    // thread; does nothing when it is not running.
    void kill();
    bool isRunning() const { return m_pid > 0; }

    // Runs pactl against the server; its output, or a null array when it failed.
    static QByteArray pactl(const QStringList &args);

private:
    QTemporaryDir m_dir;
    std::atomic<int> m_pid{-1};
};
