// Writing a whole file so that a crash or a power cut leaves either its old content or the new.
#pragma once

#include <QByteArray>
#include <QString>

class AtomicFile
{
public:
    // Replaces the file's content in one rename: a temporary file in the same folder (mode 0600,
    // or the old file's mode), synced, renamed over the file, and the rename synced. Writes
    // through a symbolic link rather than replacing it, and creates missing folders with mode
    // 0700. False when a step fails, or when what is there (or what a link leads to) is not a
    // plain file; the file then stays as it was.
    static bool write(const QString &fileName, const QByteArray &data);
};
