// One clock per settings folder, with or without a session bus: an advisory lock (flock) on a
// file in the folder, held while the clock runs. The kernel lets it go when the process ends,
// however it ends, so a killed clock never stops the next one. The holder writes its process id
// into the file for the one that gives way to name.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

class InstanceLock
{
public:
    enum class State {
        Held,        // this process holds the lock
        HeldElsewhere, // another process does
        Unavailable, // the file could not be made or locked: run without it
    };

    // Takes the lock on `path`, making the file (0600) and its folder (0700) as needed. Where
    // that file cannot be made or locked (a read-only settings folder), the lock is taken on
    // `fallback` instead. Held on `path`, it is HeldElsewhere all the same while another process
    // holds `fallback`: a clock that started while the folder was read-only.
    explicit InstanceLock(const QString &path, const QString &fallback = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // While another process holds the lock, asks for it again every 10 ms, for `within` at most:
    // a clock that is ending holds it until its process is gone.
    State waitWhileHeldElsewhere(std::chrono::milliseconds within);

    State state() const { return m_state; }
    // The process id the holder wrote, when another holds the lock; 0 when it wrote none.
    qint64 holder() const { return m_holder; }

private:
    // One attempt: Held, HeldElsewhere (the file closed again) or Unavailable.
    void tryLock();

    // Whether a process other than this one holds the lock on `path` (which is not made).
    static bool heldByAnother(const QByteArray &path);

    QByteArray m_path;
    int m_fd = -1;
    State m_state = State::Unavailable;
    qint64 m_holder = 0;
};
