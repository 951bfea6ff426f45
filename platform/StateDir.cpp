/*
 * Reads the environment afresh on each call, so a changed XDG_STATE_HOME moves later paths.
 */
#include "platform/StateDir.h"

#include <QDir>

QString StateDir::path()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    // Folds doubled slashes: a base of /x/ gives /x/tiktak.
    return QDir::cleanPath(base + QStringLiteral("/tiktak"));
}

QString StateDir::filePath(const QString &fileName)
{
    return path() + u'/' + fileName;
}
