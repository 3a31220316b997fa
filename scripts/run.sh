#!/usr/bin/env bash
# Builds the project, registers the built program for the current user (desktop entry, the
# "vavivazir:" link handler and the .pvf type, see register-desktop.sh) and starts it (arguments are
# passed on: a photo to open, a .pvf style file to import, or a vavivazir: link). Without a display
# it says how to run it on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
# The desktop hands "vavivazir:" links and downloaded .pvf styles to this build from now on.
bash scripts/register-desktop.sh "$(pwd)/build/vavivazir" ||
  echo "run: could not register build/vavivazir with the desktop; links and .pvf files will not reach it" >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<'MSG'
run: built build/vavivazir, but this machine has no display to show its window.
Run it on a virtual display (scripts/setup.sh installs xvfb):
    xvfb-run -a -s "-screen 0 1280x1024x24" build/vavivazir [PHOTO]
or headless, writing what the window shows to a picture:
    SDL_VIDEODRIVER=offscreen build/vavivazir --frames 120 --screenshot out/window.png [PHOTO]
MSG
  exit 0
fi
exec build/vavivazir "$@"
