#include "desktop/DesignFonts.h"

#include <QFont>

#include <array>
#include <mutex>
#include <utility>

namespace {

// Chosen by width at the designed sizes (tools/font_widths measures the captions in each face
// installed); Liberation Sans and Mono are metric-compatible with Arial and Courier New.
constexpr std::array<std::pair<const char *, const char *>, 3> StandIns{{
    {"MS Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
}};

} // namespace

QFont DesignFonts::font(const QString &face)
{
    static std::once_flag installed;
    // Qt tries a family itself before its substitutes, so a face installed under the designed
    // name still wins. Asking the font database instead would read the whole font configuration
    // before the window is first shown, which a plain window does only after.
    std::call_once(installed, [] {
        for (const auto &[designed, standIn] : StandIns)
            QFont::insertSubstitution(QString::fromLatin1(designed), QString::fromLatin1(standIn));
    });
    return QFont(face);
}
