#!/usr/bin/env bash
# Runs a test install of the program (run it inside scripts/with-wine): the executable with the
# stand-in runtime beside it as WebView2Loader.dll. The stand-in plays its scenario, prints
# "stand-in: N passed, N failed" and closes the window with the page's close control; the program
# must then end with status 0, and nothing may have reported "FAIL:".
#
#   run_host.sh EXE
set -euo pipefail

exe=$1
status=0
errors=$(cd "$(dirname "$exe")" && wine "$exe" 2>&1 >/dev/null) || status=$?
errors=${errors//$'\r'/}
printf '%s\n' "$errors"
if ((status != 0)); then
  echo "FAIL: the program ended with status $status" >&2
  exit 1
fi
if grep -q '^FAIL:' <<<"$errors"; then
  echo "FAIL: the stand-in reported a failure" >&2
  exit 1
fi
grep -Eq '^stand-in: [1-9][0-9]* passed, 0 failed$' <<<"$errors" || {
  echo "FAIL: the stand-in's scenario did not pass" >&2
  exit 1
}
