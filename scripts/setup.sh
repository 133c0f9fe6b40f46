#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: packages already installed are skipped.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ccache
  # libraries
  nlohmann-json3-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-svg-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6svg6 libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qt-labs-platform qml6-module-qtmultimedia
  qml6-module-qttest qt6-qpa-plugins qt6-wayland
  # Qt Quick's accessible item, which the kit extends with the enabled state
  qt6-declarative-private-dev
  # fonts used by the interface
  fonts-inter fontconfig
  # the X11 side of the desktop: key grabs, the tray selection, the OpenGL driver loaded ahead
  libxcb1-dev libxcb-keysyms1-dev libx11-dev libgl-dev libglx-dev
  # test tools: headless display, speech and sound fixtures
  xvfb xauth espeak-ng sox libsox-fmt-all
  # the desktop test: key presses through XTest, a stand-in tray host, the screenshot
  xdotool x11-utils python3-dbus python3-gi imagemagick
  # the desktop test's window manager and desktop panel, whose status area hosts the item
  openbox xfce4-panel
  # the accessibility walk: the AT-SPI bus and its Python client
  at-spi2-core python3-pyatspi
  # a private session bus for the desktop-appearance tests
  dbus-daemon
  # the desktop's audio server, and its tools for the audio tests
  pipewire pipewire-bin wireplumber pipewire-pulse libpipewire-0.3-dev libspa-0.2-dev pulseaudio-utils
  # the install check: the desktop entry and the AppStream metadata validators
  desktop-file-utils appstream
  # sanitizer runtimes; clang and its runtimes for the fuzz targets
  libasan8 libubsan1 libtsan2 clang-14 libclang-rt-14-dev
)

# With --speech-eval, also what the speech classifier's evaluation set is made from (see
# tools/speech-eval/README.md): more speech synthesisers, recorded speech, a General MIDI
# synthesiser and sound font. The build and the tests do not need them.
if [ "${1:-}" = "--speech-eval" ]; then
  packages+=(flite festival festvox-kallpc16k festvox-kdlpc16k festvox-italp16k festvox-itapc16k festvox-ru alsa-utils asterisk-core-sounds-en-wav asterisk-core-sounds-fr-wav
    asterisk-core-sounds-it-wav asterisk-core-sounds-ru-wav asterisk-prompt-it-menardi-wav asterisk-prompt-es-co asterisk-prompt-fr-armelle
    festvox-czech-dita festvox-czech-machac festival-hi festvox-hi-nsk festvox-ca-ona-hts
    fluidsynth fluid-soundfont-gm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
