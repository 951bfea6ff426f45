#include "platform/ConfigDir.h"

#include <QDir>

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
