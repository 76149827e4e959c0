# Helpers for the windowed end-to-end scripts, sourced after they have set
# $log (the game's output file): start the game in the background and find
# its window, wait for a line of the log, click and press keys in the window
# through the X server (xdotool). Window pixels have their origin at the top
# left.

# Starts the game with these arguments, its output going to $log; sets $game
# and $win (exits when no window appears).
start_game() {
  : >"$log"
  "$@" >>"$log" 2>&1 &
  game=$!
  trap 'kill "$game" 2>/dev/null' EXIT
  win=""
  # A sanitizer build on two busy cores can take well over ten seconds to
  # open its window; wait up to a minute, but give up at once if it died.
  for _ in $(seq 1 600); do
    win=$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "windowed run: no window appeared" >>"$log"; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# Waits until the log has the line, at most $2 seconds.
wait_for() {
  for _ in $(seq 1 $(( $2 * 10 ))); do
    grep -q "$1" "$log" && return 0
    sleep 0.1
  done
  echo "windowed run: gave up waiting for: $1" >>"$log"
  exit 1
}

# Clicks at window pixel (x, y).
click() { xdotool mousemove --window "$win" "$1" "$2" sleep 0.05 mousedown 1 sleep 0.15 mouseup 1; }
# Presses and releases a key (an X key name: Escape, Left, Right, q).
key() { xdotool keydown --window "$win" "$1" sleep 0.1 keyup --window "$win" "$1"; }
# How many lines of the log hold the text.
count() { grep -c "$1" "$log"; }
