#!/usr/bin/env bash
# Presses F11 twice in a real window (run under xvfb-run), with or without a
# window manager, and writes beside the game's log the size the X server
# gives the window after each step ("geometry WxH"), for the test to hold
# against the size the game lays out for. Usage:
# FullScreenRun.sh QUINDLE PREFS LOG [WINDOW_MANAGER]
set -u
quindle="$1" prefs="$2" log="$3" wm="${4:-}"

source "$(dirname "$0")/WindowDriver.sh"
if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wmpid=$!
  sleep 1
fi
start_game "$quindle" --scene Menu --window 540x960 --prefs "$prefs" --trace-events --seconds 60
[ -n "$wm" ] && trap 'kill "$game" "$wmpid" 2>/dev/null' EXIT
wait_for "scene Menu loaded" 20
geometry() {
  sleep 2.5
  echo "geometry $(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')" >>"$log"
}
geometry
xdotool key --window "$win" F11
geometry
xdotool key --window "$win" F11
geometry
echo "windowed run: done" >>"$log"
