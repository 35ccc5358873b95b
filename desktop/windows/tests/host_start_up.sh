#!/usr/bin/env bash
# Starts the Windows executable under Wine (run it inside scripts/with-wine), with the SDK's real
# WebView2 loader beside it and no WebView2 runtime installed, as Wine has none. Start-up must stop
# with status 101, before any window is shown, and say on standard error that the runtime is
# missing and where to get it, whatever the command line holds. Started without a standard error,
# as from the desktop, it says so in a message box titled with the product name, and stops once
# the box is closed.
#
#   host_start_up.sh EXE
set -euo pipefail

exe=$1
prefix="error while running Orvane VPN desktop application: the Microsoft Edge WebView2 Runtime is not installed on this computer"
where="install the Evergreen WebView2 Runtime from https://developer.microsoft.com/microsoft-edge/webview2/"
failures=0

for arguments in "" "--inspect 9222 https://example.invalid/"; do
  status=0
  # shellcheck disable=SC2086 # the arguments are meant to split
  errors=$(wine "$exe" $arguments 2>&1 >/dev/null) || status=$?
  errors=${errors//$'\r'/}
  if ((status != 101)); then
    echo "FAIL: arguments [$arguments]: status $status, expected 101" >&2
    failures=$((failures + 1))
  fi
  if [[ "$errors" != "$prefix"* || "$errors" != *"$where"* ]]; then
    echo "FAIL: arguments [$arguments]: standard error was: $errors" >&2
    failures=$((failures + 1))
  fi
done

# No standard error: the box must appear; Enter closes it.
wine "$exe" >/dev/null 2>&- &
pid=$!
box=""
for _ in $(seq 100); do
  box=$(xdotool search --name '^Orvane VPN$' 2>/dev/null | head -n 1) && [[ -n "$box" ]] && break
  sleep 0.2
done
if [[ -z "$box" ]]; then
  echo "FAIL: started without a standard error, no message box titled Orvane VPN appeared" >&2
  failures=$((failures + 1))
  kill "$pid" 2>/dev/null || true
else
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
fi
status=0
wait "$pid" || status=$?
if [[ -n "$box" ]] && ((status != 101)); then
  echo "FAIL: after the message box, status $status, expected 101" >&2
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "$exe: start-up stops with status 101 and says the WebView2 runtime is missing"
