/*
 * Works out the configuration folder from the environment at each call, and creates folders from
 * the top down by recursion.
 */
#include "platform/ConfigDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

QString ConfigDir::path()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/tiktak"));
}

QString ConfigDir::filePath(const QString &fileName)
{
    return path() + u'/' + fileName;
}

bool ConfigDir::makePath(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // For /a/b this recurses once, for /a, whose slash at 0 ends the recursion.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makePath(QFile::decodeName(path.left(slash))))
        return false;
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    // Another process may have created the folder since the first stat(); that counts as success.
    return errno == EEXIST && ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}
