#!/usr/bin/env bash
# Starts the installed program the way its desktop entry does, on a private X display, and waits
# for the first call its page makes to the native side: the page asks the credential store
# whether a session token is saved, which reaches the Secret Service on this bus. That call can
# only come from the page's own script, loaded from the installed page folder through the bridge,
# so it shows that the program found and ran its page, with no option or test hook in the program.
# Run it inside scripts/with-keyring and scripts/with-display.
#
#   first_call.sh DESKTOP_ENTRY SCREENSHOT
set -euo pipefail

entry=$1
screenshot=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/first-call.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ ! -s "$work/app.log" ]] || { echo "--- the program's standard error:" >&2; cat "$work/app.log" >&2; }
  exit 1
}
bus() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method "org.freedesktop.DBus.$1" "${@:2}"; }

export NO_AT_BRIDGE=1

# Every method call on the bus, from a monitor that is known to be listening before the start.
dbus-monitor --session "type='method_call'" >"$work/monitor.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  bus GetId >/dev/null
  grep -q 'member=GetId' "$work/monitor.log" && break
  sleep 0.1
done
grep -q 'member=GetId' "$work/monitor.log" || fail "dbus-monitor did not start"
secrets=$(bus GetNameOwner org.freedesktop.secrets | sed -E "s/^\('(.*)',\)$/\1/")

[[ -f "$entry" ]] || fail "no desktop entry $entry"
command=$(sed -n 's/^Exec=//p' "$entry")
[[ -n "$command" ]] || fail "$entry has no Exec line"
# shellcheck disable=SC2086 # Exec is a command line
$command 2>"$work/app.log" &
app_pid=$!
pids=("$app_pid" "${pids[@]}")

window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Orvane VPN$' |
  head -n1) || fail "no window titled Orvane VPN appeared for $command"

from_app=""
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "$command ended before its page made a call"
  while read -r sender; do
    pid=$(bus GetConnectionUnixProcessID "$sender" 2>/dev/null | sed -E 's/^\(uint32 ([0-9]+),\)$/\1/')
    [[ "$pid" != "$app_pid" ]] || from_app=$sender
  done < <(grep -E "^method call .* -> destination=(org\.freedesktop\.secrets|$secrets) " \
    "$work/monitor.log" | sed -E 's/.* sender=([^ ]+) .*/\1/' | sort -u)
  [[ -z "$from_app" ]] || break
  sleep 0.1
done
[[ -n "$from_app" ]] || fail "the page of $command made no call to the credential store within 30 s"

# The desktop finds the window's entry by the window's class.
class=$(xprop -id "$window" WM_CLASS | sed -E 's/^WM_CLASS\(STRING\) = "([^"]*)".*/\1/')
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ "$class" == "$wm_class" ]] || fail "the window's class is '$class', its entry says '$wm_class'"

# The page is painted a moment after its first call, and settles once its answers are shown.
# A picture for a person to look at, taken from the screen (the web view draws onto the screen,
# not into the window's own contents) once two shots a second apart agree; a page that rendered
# nothing is one flat colour.
eval "$(xdotool getwindowgeometry --shell "$window")"
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"; }
shot "$work/previous.ppm"
for _ in $(seq 30); do
  sleep 1
  shot "$work/current.ppm"
  cmp -s "$work/previous.ppm" "$work/current.ppm" &&
    (($(convert "$work/current.ppm" -format %k info:) > 1)) && break
  mv "$work/current.ppm" "$work/previous.ppm"
done
[[ -f "$work/current.ppm" ]] || mv "$work/previous.ppm" "$work/current.ppm"
convert "$work/current.ppm" "$screenshot"
colours=$(convert "$screenshot" -format %k info:)
((colours > 1)) || fail "the window stayed a single colour for 30 s: see $screenshot"

# The web view's helper processes go with the program; wait for them, so that nothing is still
# writing into the private home when it is removed.
mapfile -t helpers < <(pgrep -P "$app_pid" || true)
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
for helper in "${helpers[@]}"; do
  for _ in $(seq 50); do kill -0 "$helper" 2>/dev/null || break; sleep 0.1; done
  kill "$helper" 2>/dev/null || true
done
echo "$command: window 'Orvane VPN' shown, its page called the credential store; saved $screenshot"
