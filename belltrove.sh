#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine: installs what the project needs, builds, then
#   ./belltrove.sh play   starts the game from the ready game folder (build/game-folder)
#   ./belltrove.sh test   runs every test
#   ./belltrove.sh sanitize   runs every test built with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config qt6-base-dev libsndfile1-dev libpulse-dev
          libgtest-dev libgmock-dev sox espeak-ng fonts-liberation2 xvfb xdg-utils
          # what the tests on a real desktop use: a window manager, a dark desktop theme,
          # both sound servers (PulseAudio, and PipeWire's pulse server with WirePlumber,
          # which will not start without a message bus of its own) with a null sink, and
          # the X test extension's library (clicks)
          openbox qt6-gtk-platformtheme pulseaudio pulseaudio-utils libxtst6
          pipewire pipewire-pulse wireplumber dbus
          # a speech recogniser that judges the spoken demo words
          pocketsphinx pocketsphinx-en-us
          # a game folder on FAT through the FUSE FAT driver, which keeps no file modes
          dosfstools fusefat)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

if [ "${1:-play}" = sanitize ]; then
  # A build of its own, so that the normal build stays as it is.
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBELLTROVE_SANITIZE=ON >/dev/null
  cmake --build build-sanitize -j"$(nproc)"
  cd build-sanitize && exec env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

case "${1:-play}" in
  play) exec "build/game-folder/belltrove game" ;;
  test) cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" ;;
  *) echo "usage: $0 [play|test|sanitize]" >&2; exit 2 ;;
esac
