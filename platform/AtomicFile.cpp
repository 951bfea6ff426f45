#include "platform/AtomicFile.h"

#include "platform/ConfigDir.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        // A short write continues where it stopped, and an interrupted one is tried again.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

bool AtomicFile::write(const QString &fileName, const QByteArray &data)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    const QByteArray target = QFile::encodeName(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    const QByteArray dir = target.left(target.lastIndexOf('/'));
    if (!dir.isEmpty() && !ConfigDir::makePath(QFile::decodeName(dir)))
        return false;

    mode_t mode = 0600;
    struct stat st;
    if (::stat(target.constData(), &st) == 0) {
        // A pipe or a device (a link to /dev/zero) is not the file's to replace: as root the
        // rename would put a plain file in the device's place.
        if (!S_ISREG(st.st_mode))
            return false;
        mode = st.st_mode & 07777;
    }

    QByteArray temporary = dir + "/." + target.mid(dir.size() + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // Make the rename itself durable; some file systems cannot sync a directory, which is harmless.
    const int dirFd = ::open(dir.isEmpty() ? "/" : dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
