#!/usr/bin/env bash
# Starts the Windows executable under Wine (run it inside scripts/with-wine). This build has no web
# view, so start-up must stop with status 101 and the shell's reason on standard error, whatever
# the command line holds.
#
#   host_start_up.sh EXE
set -euo pipefail

exe=$1
expected="error while running Orvane VPN desktop application: no web view is available in this build"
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
  if [[ "$errors" != "$expected" ]]; then
    echo "FAIL: arguments [$arguments]: standard error was: $errors" >&2
    failures=$((failures + 1))
  fi
done

((failures == 0)) || exit 1
echo "$exe: start-up stops with status 101 and the shell's error"
