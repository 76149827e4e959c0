#!/usr/bin/env bash
# Plays Tutorial1 in a real window (run under xvfb-run) with real mouse and
# key events sent through the X server (xdotool): Escape opens the pause
# menu, its hint button asks for a hint, the HUD's pause button and the
# restart button restart the level, and after the reload the menu button
# leaves for the menu. Usage: WindowedMenuRun.sh QUINDLE PREFS LOG
set -u
quindle="$1" prefs="$2" log="$3"

source "$(dirname "$0")/WindowDriver.sh"
start_game "$quindle" --scene Tutorial1 --window 540x960 --prefs "$prefs" --trace-events --seconds 90

# The 540 x 960 window holds the canvas at half its 1080 x 1920 reference:
# pause button (55, 55); the pause strip's buttons at x 472, y 400
# (restart), 530 (hint) and 660 (menu).
wait_for "event OnLevelInitializeDelayFinished" 20
sleep 1.5
xdotool keydown --window "$win" Escape sleep 0.15 keyup --window "$win" Escape
sleep 1.5
click 472 530
wait_for "event OnHintProvided" 10
sleep 1.5
click 55 55
sleep 1.5
click 472 400
wait_for "event OnLevelRestartTriggered" 10
# After the reload the HUD comes back with the level's start delay.
for _ in $(seq 1 100); do
  [ "$(grep -c 'event OnLevelInitializeDelayFinished' "$log")" -ge 2 ] && break
  sleep 0.1
done
sleep 1.5
xdotool keydown --window "$win" Escape sleep 0.15 keyup --window "$win" Escape
sleep 1.5
click 472 660
wait_for "event OnLevelExitManuallyTriggered" 10
sleep 2
echo "windowed run: done" >>"$log"
