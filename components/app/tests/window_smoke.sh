#!/usr/bin/env bash
# Opens the application window, lets it draw, and checks the screenshot it
# writes: under a private X server (xvfb-run), or off-screen without one.
#   window_smoke.sh <quorvex> <png> [x11|offscreen]
set -euo pipefail
app=$1
png=$2
mode=${3:-x11}
rm -f "$png"
if [ "$mode" = x11 ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed (Debian package xvfb); skipping"
    exit 77
  fi
  QZ_SCREENSHOT=$png xvfb-run -a -s "-screen 0 1280x800x24" "$app"
else
  env -u DISPLAY -u WAYLAND_DISPLAY QZ_SCREENSHOT="$png" "$app"
fi
# A PNG of the default window size, 1024 x 700.
header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
[ "${header:0:16}" = 89504e470d0a1a0a ] || { echo "not a PNG: $png"; exit 1; }
width=$((16#${header:32:8}))
height=$((16#${header:40:8}))
echo "screenshot ${width}x${height}"
[ "$width" = 1024 ] && [ "$height" = 700 ] || { echo "unexpected size"; exit 1; }
