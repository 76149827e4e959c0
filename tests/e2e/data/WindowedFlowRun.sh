#!/usr/bin/env bash
# Plays the game from its start in a real window (run under xvfb-run) with
# real mouse and key events through the X server (xdotool): a tap skips the
# logo; in the level select a swipe, then the Right and Left keys, move the
# focus, and Play enters that level (through its tutorial); Escape and the
# pause menu's menu button go back; the settings' sound and haptics toggles are switched off (the
# store is copied aside then), and the progress is reset behind its
# confirmation; Ctrl+Q quits. Usage: WindowedFlowRun.sh QUINDLE PREFS LOG
set -u
quindle="$1" prefs="$2" log="$3"

source "$(dirname "$0")/WindowDriver.sh"
start_game "$quindle" --window 540x960 --prefs "$prefs" --trace-events
# The 540 x 960 window shows the 1080 x 1920 canvas at half size.

wait_for "scene Boot loaded" 20
sleep 1
click 270 480                                  # skip the logo
wait_for "scene Menu loaded" 10
sleep 1.5                                      # the select takes taps after a second
# The store says level 2 was started last: the focus starts there. Swipe
# the row to the right: level 1 comes into focus.
xdotool mousemove --window "$win" 120 480 mousedown 1
for x in 140 170 200 230 260 290 320 350 380; do xdotool mousemove --window "$win" "$x" 482; sleep 0.03; done
xdotool mouseup 1
sleep 2.2
key Right                                      # level 2
sleep 2.2
key Left                                       # level 1 again
sleep 2.2
click 270 835                                  # Play: level 1, through its tutorial
wait_for "scene Tutorial1 loaded" 10
wait_for "event OnLevelInitializeDelayFinished" 20
sleep 1.5
key Escape                                     # the pause menu
sleep 1.5
click 472 660                                  # its menu button
for _ in $(seq 1 100); do [ "$(count 'scene Menu loaded')" -ge 2 ] && break; sleep 0.1; done
sleep 1.5
click 55 55                                    # settings
sleep 1
click 130 315                                  # sound off
sleep 0.5
click 270 315                                  # haptics off
sleep 1
cp "$prefs" "$prefs.toggled"
click 270 670                                  # reset progress...
sleep 1
click 270 530                                  # ...confirmed
sleep 1.5
xdotool keydown --window "$win" ctrl keydown --window "$win" q sleep 0.1 keyup --window "$win" q keyup --window "$win" ctrl
for _ in $(seq 1 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
echo "windowed run: done" >>"$log"
