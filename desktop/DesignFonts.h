// The faces the windows were laid out for ("MS Sans Serif", "Arial", "Courier New") are Windows
// faces a Linux desktop lacks, and fontconfig answers an unknown name with its default face
// (DejaVu Sans, about 12 % wider than the layout allows, which cuts captions off). Asked for
// through here, each is drawn in a free face of nearly its widths from fonts-liberation instead.
// A face installed under the designed name itself is used as it is; the application font the
// desktop gives everything else (message boxes, the menus' own items) is left alone.
#pragma once

#include <QFont>

class DesignFonts
{
public:
    // A font of the designed face; the first call installs the stand-ins for all of them.
    static QFont font(const QString &face);
};
