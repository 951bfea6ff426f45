// Where the clock keeps what is state rather than a setting: $XDG_STATE_HOME/tiktak, else
// ~/.local/state/tiktak.
#pragma once

#include <QString>

class StateDir
{
public:
    // The directory, without creating it (the first write does, mode 0700). An empty or relative
    // XDG_STATE_HOME is ignored, as the XDG base directory rules ask.
    static QString path();

    // fileName inside that directory.
    static QString filePath(const QString &fileName);
};
