#!/usr/bin/env bash
# Installs the Debian packages Tavi needs to build and run, where they are missing.
# "deps.sh test" adds the peers only the tests use (a private PulseAudio server for the
# level meter, desktop-file-validate and appstreamcli for the installed desktop entry
# and AppStream metadata, headless Chromium with chromedriver for the generated
# pages and the chat, an FTP server with TLS and curl for the FTP client's tests and
# benchmark, openssl for their certificates, a session bus with a keyring for the keyring
# test, VLC and mpv as stream viewers, icecast2 for the viewers' benchmark, nginx with the
# RTMP module as the ingest of the push tests, clang with its libFuzzer runtime and LLVM's
# symbolizer for the fuzz targets): a desktop that runs PipeWire keeps it.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git python3
  qt6-base-dev qt6-svg-dev libgl-dev qt6-translations-l10n
  libzip-dev libsodium-dev qt6-webengine-dev qtkeychain-qt6-dev libsecret-1-0
  libavdevice-dev libavformat-dev libavcodec-dev libavfilter-dev
  libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgtest-dev libbenchmark-dev
  xvfb xauth
  pulseaudio-utils
)
if [ "${1:-}" = test ]; then
  packages+=(pulseaudio desktop-file-utils appstream chromium chromium-driver
             python3-pyftpdlib python3-openssl curl openssl dbus gnome-keyring
             vlc-bin vlc-plugin-base mpv icecast2 nginx-light libnginx-mod-rtmp
             clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
