// Small helpers the test suites share: a fixed wall clock, a clean state folder, and a file's bytes.
#pragma once

#include "platform/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// From now on the program reads this date and time.
inline void setNow(const QDateTime &t)
{
    TimeSource::set([t] { return t; });
}

// Points the clock's state folder ($XDG_STATE_HOME) at `base`, and clears what a case before left
// there (the moment up to which reminders were handled).
inline void freshState(const QString &base)
{
    qputenv("XDG_STATE_HOME", QFile::encodeName(base));
    QDir(base + QStringLiteral("/tiktak")).removeRecursively();
}

// The file's bytes, or a null array when there is no such file.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes, making the file's folder as needed.
inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Makes `path` a link to an endless device that reads zeros. As root, to a device node of the
// test's own beside it: a program that wrongly wrote through the link would replace that node,
// not the system's /dev/zero.
inline bool linkToZeros(const QString &path)
{
    QString target = QStringLiteral("/dev/zero");
    if (::geteuid() == 0) {
        target = path + QStringLiteral(".zero-device");
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            return false;
    }
    return QFile::link(target, path);
}
