// Where the clock keeps its INI files: $XDG_CONFIG_HOME/tiktak, else ~/.config/tiktak.
#pragma once

#include <QString>

class ConfigDir
{
public:
    // The directory, without creating it: IniFile creates it (mode 0700) on the first write, and
    // the clock at start for its lock file and its watch on the alarm file. An empty or relative XDG_CONFIG_HOME is
    // ignored, as the XDG base directory rules ask.
    static QString path();

    // fileName inside that directory.
    static QString filePath(const QString &fileName);

    // Creates dir and its missing parents, each with mode 0700; true when dir is a directory.
    static bool makePath(const QString &dir);
};
