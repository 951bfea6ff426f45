#!/bin/bash
# Installs the Debian 12 packages tiktak needs; installs nothing that is already there. Runs
# apt-get as root, or through sudo.
# Usage: tools/deps.sh [run]
#   run: only what building and running the clock and tiktak-say needs
#   (no argument): that and everything the tests, benchmarks and fuzzers need
set -euo pipefail

# Building the two programs, and what they need at run time beyond the libraries.
packages=(
    cmake g++ ninja-build pkg-config libxcb1-dev
    qt6-base-dev qt6-qpa-plugins
    libpng-dev                        # the program's own pictures
    libpulse-dev                      # the voice's stream to the sound server
    libcanberra-dev                   # the desktop theme's alert sound
    libcanberra-pulse sound-theme-freedesktop
    libglib2.0-dev                    # GIO's header, for GNOME's do-not-disturb setting
    libspeechd-dev                    # speech-dispatcher's client header, for the screen reader's speech
    fonts-liberation                  # the faces drawn for the windows' MS Sans Serif, Arial, Courier New
)

# The tests, benchmarks and fuzzers.
test_packages=(
    pulseaudio pulseaudio-utils       # the sound server the tests play into, and parec
    pipewire pipewire-pulse wireplumber pipewire-bin  # the desktop's sound server, tested too
    python3 python3-numpy             # the recording's checks
    qt6-base-private-dev              # Qt's private headers: the tests switch its accessibility on
    xvfb openbox x11-utils xdotool    # a real X desktop for the window tests
    x11-xkb-utils libxtst6            # a US and Russian keyboard, keys pressed by keycode (system_layout)
    x11-apps                          # xclock, the benchmarks' reference
    xcompmgr                          # blends translucent windows there
    faketime                          # the program at a set time of day
    imagemagick x11-xserver-utils     # screenshots
    desktop-file-utils appstream      # the menu entry's and the software-centre data's checks
    dpkg-dev file lintian             # the Debian package: dpkg-shlibdeps, and its check
    clang libclang-rt-14-dev          # the fuzzers: clang and its libFuzzer runtime
    valgrind                          # tools/memory_week.sh (massif) and tools/memcheck.sh
    dbus-daemon                       # a private session bus for the tests and tools/memcheck.sh
    libglib2.0-bin                    # gdbus, which calls the clock there, and gsettings
    gsettings-desktop-schemas         # GNOME's notification settings, switched by the tests
    python3-gi gir1.2-glib-2.0        # the tests' own notification server
    at-spi2-core python3-pyatspi      # the accessibility bus, and reading the windows as a screen reader does
    orca speech-dispatcher speech-dispatcher-espeak-ng dconf-service  # the screen reader itself, its speech, and where it switches accessibility on
    dunst                             # the notification server whose do-not-disturb is "paused"
    locales                           # the Russian locale the screenshots and picture references are taken in
)

tests=
case "${1:-}" in
    run) ;;
    "") packages+=("${test_packages[@]}") tests=1 ;;
    *) echo "usage: tools/deps.sh [run]" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
fi

# The windows are pictured in ru_RU.UTF-8, which a fresh system may not have generated.
if [ -n "$tests" ] && ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    echo "Generating the locale ru_RU.UTF-8"
    "${sudo[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
