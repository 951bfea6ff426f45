#include "platform/DesignFonts.h"

#include <QFontDatabase>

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
    std::call_once(installed, [] {
        for (const auto &[designed, standIn] : StandIns) {
            const QString name = QString::fromLatin1(designed);
            if (!QFontDatabase::hasFamily(name))
                QFont::insertSubstitution(name, QString::fromLatin1(standIn));
        }
    });
    return QFont(face);
}
