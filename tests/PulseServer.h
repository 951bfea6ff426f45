// A private sound server that a test starts, kills and starts again on the same socket, with a
// null sink "out": PulseAudio (22050 Hz mono, so that what is played is recorded bit for bit),
// or, when TIKTAK_SOUND_SERVER=pipewire, PipeWire as a desktop runs it (pipewire, wireplumber
// and pipewire-pulse; the sink at the graph's 48 kHz, stereo).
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
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // Starts the server and waits until it answers; false, with the server's log, when it
    // does not.
    bool start(QString *error);
    // Kills the server outright, as a crash would, and waits for it to be gone. Safe from any
    // thread; does nothing when it is not running.
    void kill();
    bool isRunning() const { return m_pids[Pulse] > 0; }

    bool isPipeWire() const { return m_pipeWire; }
    // The rate and channels of a null sink as this server's own (for pactl load-module).
    QStringList sinkFormat() const;

    // Runs pactl against the server; its output, or a null array when it failed.
    static QByteArray pactl(const QStringList &args);

private:
    bool startPulseAudio(QString *error);
    bool startPipeWire(QString *error);
    // Starts a program with the server's own environment; its pid, or -1.
    int spawn(const char *const argv[], const QString &log);
    QString logs() const;

    // The processes, in the order they start: the pulse server is the one clients talk to (for
    // PulseAudio it is the only one).
    enum { Graph, Session, Pulse, Count };
    QTemporaryDir m_dir;
    const bool m_pipeWire;
    std::atomic<int> m_pids[Count] = {-1, -1, -1};
    int m_bus = -1; // PipeWire's session bus, which stays up across kills as a desktop's does
};
