#!/usr/bin/env bash
# Runs a test install of the program (run it inside scripts/with-wine): the executable with the
# stand-in runtime beside it as WebView2Loader.dll. The stand-in plays its scenario, prints
# "stand-in: N passed, N failed" and closes the window with the page's close control; the program
# must then end with status 0, and nothing may have reported "FAIL:".
# With --fails STATUS TEXT the program must instead stop at start-up with STATUS and say TEXT (an
# extended regular expression) on standard error; with --says TEXT it must say TEXT as well, and
# with --never TEXT it must not.
#
#   run_host.sh [--fails STATUS TEXT] [--says TEXT] [--never TEXT] EXE
set -euo pipefail

expected_status=0
failure_text=""
said=""
unsaid=""
while (($# > 1)); do
  case $1 in
    --fails) expected_status=$2 failure_text=$3; shift 3 ;;
    --says) said=$2; shift 2 ;;
    --never) unsaid=$2; shift 2 ;;
    *) break ;;
  esac
done
exe=$1
status=0
errors=$(cd "$(dirname "$exe")" && wine "$exe" 2>&1 >/dev/null) || status=$?
errors=${errors//$'\r'/}
printf '%s\n' "$errors"
if ((status != expected_status)); then
  echo "FAIL: the program ended with status $status, not $expected_status" >&2
  exit 1
fi
if grep -q '^FAIL:' <<<"$errors"; then
  echo "FAIL: the stand-in reported a failure" >&2
  exit 1
fi
if [[ -n "$said" ]] && ! grep -Eq "$said" <<<"$errors"; then
  echo "FAIL: the program did not say: $said" >&2
  exit 1
fi
if [[ -n "$unsaid" ]] && grep -Eq "$unsaid" <<<"$errors"; then
  echo "FAIL: the program said: $unsaid" >&2
  exit 1
fi
if ((expected_status != 0)); then
  grep -Eq "$failure_text" <<<"$errors" || {
    echo "FAIL: start-up did not say: $failure_text" >&2
    exit 1
  }
  exit 0
fi
grep -Eq '^stand-in: [1-9][0-9]* passed, 0 failed$' <<<"$errors" || {
  echo "FAIL: the stand-in's scenario did not pass" >&2
  exit 1
}
