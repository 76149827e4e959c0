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
# The size the game last laid out for (its opening size, then each resize).
laid_out() { grep -o 'Window: \(resized to \)\?[0-9]*x[0-9]*' "$log" | tail -1 | grep -o '[0-9]*x[0-9]*$'; }
# Waits (at most ten seconds: a busy machine is slow to answer) until the
# server gives the window the size $1 when one is given, and the game lays
# out for the window's size; then notes that size. A game that never does
# shows in the log as a mismatch.
geometry() {
  sleep 1
  for _ in $(seq 1 90); do
    size=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
    [ "$size" = "$(laid_out)" ] && { [ -z "${1:-}" ] || [ "$size" = "$1" ]; } && break
    sleep 0.1
  done
  echo "geometry $size" >>"$log"
}
geometry 540x960
xdotool key --window "$win" F11
# With a window manager the window fills the 800 x 1100 screen; without one
# it keeps its size.
if [ -n "$wm" ]; then geometry 800x1100; else geometry; fi
xdotool key --window "$win" F11
geometry 540x960
echo "windowed run: done" >>"$log"
