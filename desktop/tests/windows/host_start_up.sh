#!/usr/bin/env bash
# Starts the Windows executable under Wine (run it inside scripts/with-wine), with the SDK's real
# WebView2 loader beside it and no WebView2 runtime installed, as Wine has none. Start-up must stop
# with status 101, before any window is shown, and say on standard error that the runtime is
# missing and where to get it, whatever the command line holds.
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

((failures == 0)) || exit 1
echo "$exe: start-up stops with status 101 and says the WebView2 runtime is missing"
