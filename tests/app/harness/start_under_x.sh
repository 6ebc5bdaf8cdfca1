#!/bin/sh
# Meets the system's thread limit at each moment of the program's start in
# turn, on a private X server: a first run counts the threads the program
# starts from its start to its end, on an image and closed with Ctrl+Q; then
# for each k from 0 to that count, a run in which the system refuses every
# thread after the k-th (the thread faults preloaded) must either end its
# start with exit code 12 and the reason in its log, or open its window,
# take Ctrl+Q and end with exit code 0. Nothing may wait for ever: the
# program's own threads, Qt's pool, its X11 event reader, its D-Bus and
# network threads alike. Skipped, with exit code 77, where xvfb-run or
# xdotool is missing (see x_test_setup.sh).
#   start_under_x.sh CUTOUT THREAD_FAULTS_PRELOAD IMAGE
. "$(dirname "$0")/x_test_setup.sh"

suppress_x11_leaks
program=$1
preload=$2
image=$3

work=$(mktemp -d)
# A server of its own, on a display it chose itself: this test runs long,
# and a display number picked beside other tests' servers could be theirs.
# It never resets: a server resets as its last client leaves, and a run
# that connects meanwhile finds no display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
tries=0
while [ ! -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "FAIL: the X server did not start"
    exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# One run: `run K` refuses every thread after the K-th ("" refuses none).
# Answers in $outcome "ended" (exit code 12 before a window showed) or
# "closed" (the window took Ctrl+Q and the program ended with 0); fails
# the test otherwise. The starts it made are in $work/run$K/starts.
run() {
  k=$1
  dir=$work/run$k
  # Settings, logs and caches of the run stay in a folder of its own; the
  # update and news checks wait until 2100, so that no run leaves the machine.
  mkdir -p "$dir/config/OstralTech" "$dir/runtime"
  chmod 700 "$dir/runtime"
  printf '[General]\nUpdateSupressUntil=4102444800\nNewsSupressUntil=4102444800\n' \
    >"$dir/config/OstralTech/Zeltran3.conf"
  # A name of its own, so that the title found is this run's.
  name="start$k.png"
  cp "$image" "$dir/$name"
  if [ -n "$k" ]; then
    export CUTOUT_THREAD_FAULT_AFTER="$k"
  else
    unset CUTOUT_THREAD_FAULT_AFTER
  fi
  HOME=$dir XDG_CONFIG_HOME=$dir/config XDG_CONFIG_DIRS=$dir/machine \
    XDG_DATA_HOME=$dir/data XDG_CACHE_HOME=$dir/cache XDG_RUNTIME_DIR=$dir/runtime \
    QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none \
    LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" CUTOUT_THREAD_START_LOG="$dir/starts" \
    ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    "$program" "$dir/$name" >"$dir/output" 2>&1 &
  pid=$!

  window=""
  tries=0
  while [ -z "$window" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      code=$?
      if [ "$code" -eq 12 ] &&
        grep -q "Start-up failed: the system would not start the program's threads" \
          "$dir"/data/OstralTech/Zeltran3/logs/*.txt 2>/dev/null; then
        outcome=ended
        return
      fi
      echo "FAIL: refusing after start ${k:-(none)}: the program ended (exit code $code)" \
        "before its window showed, without saying why"
      cat "$dir/output" "$dir"/data/OstralTech/Zeltran3/logs/*.txt 2>/dev/null | tail -n 20
      exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
      kill -9 "$pid"
      echo "FAIL: refusing after start ${k:-(none)}: neither a window nor an end within 60 s"
      tail -n 20 "$dir"/data/OstralTech/Zeltran3/logs/*.txt 2>/dev/null
      exit 1
    fi
    sleep 0.1
    window=$(xdotool search --name "^Zeltran 3: start$k\\.png " 2>/dev/null | head -n 1)
  done

  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --clearmodifiers ctrl+q
  if ! ends_within "$pid" 30; then
    kill -9 "$pid"
    echo "FAIL: refusing after start ${k:-(none)}: the program did not end within 30 s of Ctrl+Q"
    tail -n 20 "$dir"/data/OstralTech/Zeltran3/logs/*.txt 2>/dev/null
    exit 1
  fi
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL: refusing after start ${k:-(none)}: Ctrl+Q ended the program with exit code $code"
    tail -n 20 "$dir"/data/OstralTech/Zeltran3/logs/*.txt 2>/dev/null
    exit 1
  fi
  outcome=closed
}

run ""
if [ "$outcome" != closed ]; then
  echo "FAIL: with every thread to be had the program did not open and close"
  exit 1
fi
count=$(grep -c started "$work/run/starts")
echo "a whole run starts $count threads"
ended=0
closed=0
k=0
while [ "$k" -le "$count" ]; do
  run "$k"
  echo "refusing every thread after the first $k: $outcome"
  if [ "$outcome" = ended ]; then ended=$((ended + 1)); else closed=$((closed + 1)); fi
  k=$((k + 1))
done
# Both ways were met: the start is refused early on, and a window that
# works comes once the start's threads have all been had.
if [ "$ended" -eq 0 ] || [ "$closed" -eq 0 ]; then
  echo "FAIL: $ended runs ended their start and $closed opened and closed"
  exit 1
fi
echo "PASS: $ended runs ended their start with exit code 12, $closed opened a window and closed"
