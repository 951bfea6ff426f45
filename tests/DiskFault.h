// A folder made read-only or full for the life of the object, through DiskFaultShim.cpp (linked
// into the test, or preloaded into the clock): binds root too, unlike a folder's permissions.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

class DiskFault
{
public:
    enum Kind { ReadOnly, Full };

    // The control file the shim reads; a test sets $TIKTAK_DISK_FAULT to it before the first fault.
    static QString controlFile()
    {
        return QDir::tempPath() + QStringLiteral("/tiktak-disk-fault-%1").arg(QCoreApplication::applicationPid());
    }

    DiskFault(Kind kind, const QString &dir)
    {
        qputenv("TIKTAK_DISK_FAULT", QFile::encodeName(controlFile()));
        QFile control(controlFile());
        if (control.open(QIODevice::WriteOnly | QIODevice::Truncate))
            control.write((kind == ReadOnly ? "readonly " : "full ") + QFile::encodeName(dir) + '\n');
    }
    ~DiskFault() { QFile::remove(controlFile()); }
    DiskFault(const DiskFault &) = delete;
    DiskFault &operator=(const DiskFault &) = delete;
};
