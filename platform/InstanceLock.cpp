#include "platform/InstanceLock.h"

#include "platform/ConfigDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// The process id in the file, 0 when there is none yet (or no file).
qint64 readHolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, n).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

InstanceLock::InstanceLock(const QString &path, const QString &fallback)
    : m_path(QFile::encodeName(path))
{
    if (ConfigDir::makePath(QFileInfo(path).path()))
        tryLock();
    if (m_state == State::Unavailable && !fallback.isEmpty()) {
        m_path = QFile::encodeName(fallback);
        if (ConfigDir::makePath(QFileInfo(fallback).path()))
            tryLock();
    } else if (m_state == State::Held && !fallback.isEmpty() && heldByAnother(QFile::encodeName(fallback))) {
        ::close(std::exchange(m_fd, -1));
        m_path = QFile::encodeName(fallback);
        m_state = State::HeldElsewhere;
    }
    if (m_state == State::HeldElsewhere) {
        // The holder writes its id just after it takes the lock.
        for (int i = 0; i < 50 && !(m_holder = readHolder(m_path)); ++i)
            QThread::msleep(10);
    }
}

InstanceLock::State InstanceLock::waitWhileHeldElsewhere(std::chrono::milliseconds within)
{
    const QDeadlineTimer deadline(within);
    while (m_state == State::HeldElsewhere && !deadline.hasExpired()) {
        QThread::msleep(10);
        tryLock();
    }
    if (m_state == State::HeldElsewhere)
        m_holder = readHolder(m_path); // whoever holds it now
    return m_state;
}

void InstanceLock::tryLock()
{
    // Not inherited by what the clock starts (a browser for its home page): a child that outlived
    // the clock would go on holding the lock.
    m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_state = State::Unavailable;
        return;
    }
    int locked;
    do
        locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(std::exchange(m_fd, -1));
        return;
    }
    m_state = State::Held;
    m_holder = 0;
    // A full disk leaves the file empty: the lock holds all the same.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
    }
}

bool InstanceLock::heldByAnother(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int locked;
    do
        locked = ::flock(fd, LOCK_SH | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    const bool held = locked != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
