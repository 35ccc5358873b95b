#!/usr/bin/env bash
# Installs the Windows installer silently into a fresh Wine prefix of its own, as a user without
# administrator rights would, checks the files, the Start-menu shortcut and the uninstall entry,
# installs it again over itself, then uninstalls it silently and checks that it removed what it
# installed and nothing else. Run it inside scripts/with-wine, for its display and settings.
#
#   install_under_wine.sh INSTALLER EXE DIST PREFIX
#
# EXE and DIST are the built executable and page files the installer must have put in place.
# PREFIX is replaced: the uninstaller hands its work to a copy of itself and returns at once, so
# the only sure end of it is the end of the prefix's own wineserver, which `wineserver -w` waits
# for. The shared test prefix keeps its wineserver running.
set -euo pipefail

installer=$1
exe=$2
dist=$3
prefix=$4
[[ -f "$installer" ]] || {
  echo "FAIL: $installer is missing: build it with make package" >&2
  exit 1
}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export WINEPREFIX="$prefix"
unset ORVANE_WINE_SESSION
rm -rf "$prefix"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefix"' EXIT
wineboot >/dev/null 2>&1

windows_folder() { wine cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
local_app_data=$(windows_folder LOCALAPPDATA)
app_data=$(windows_folder APPDATA)
wineserver -w
install_win="$local_app_data\\Programs\\Orvane VPN"
exe_win="$install_win\\orvane_vpn_desktop.exe"
install_dir=$(winepath -u "$install_win" 2>/dev/null)
shortcut=$(winepath -u "$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\Orvane VPN.lnk" 2>/dev/null)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\dar.udarurizi.vorerer'

# The value of a string of a version block, read from its UTF-16 hex dump: the key, its
# terminator, the padding to the next 32-bit boundary, then the value up to its terminator.
hex_of() { od -An -v -tx1 | tr -d ' \n'; }
version_block() { wrestool --extract --raw --type=16 --name=1 "$1" | hex_of; }
version_string() {  # BLOCK_HEX KEY
  local key rest value=""
  key=$(printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE | hex_of)0000
  rest=${1#*"$key"}
  [[ "$rest" != "$1" ]] || return 0
  while [[ "$rest" == 0000* ]]; do rest=${rest#0000}; done
  while [[ -n "$rest" && "${rest:0:4}" != 0000 ]]; do
    value+=${rest:0:4}
    rest=${rest:4}
  done
  local escaped=""
  while [[ -n "$value" ]]; do
    escaped+="\\x${value:0:2}"
    value=${value:2}
  done
  printf '%b' "$escaped" | iconv -f UTF-16LE -t UTF-8
}

# The installer: per-user, and its version information is the application's.
manifest=$(wrestool --extract --raw --type=24 --name=1 "$installer" | tr -s '\r\n\t' '   ')
[[ "$manifest" =~ requestedExecutionLevel[^\>]*level=\"asInvoker\" ]] ||
  fail "the installer asks for more than the user's own rights"
app_version=$(version_block "$exe")
installer_version=$(version_block "$installer")
for key in CompanyName ProductName ProductVersion FileVersion LegalCopyright; do
  expected=$(version_string "$app_version" "$key")
  actual=$(version_string "$installer_version" "$key")
  [[ -n "$expected" && "$actual" == "$expected" ]] ||
    fail "installer version string $key is '$actual', the application's is '$expected'"
done
# File and product version numbers of the fixed part, after its signature and struct version.
fixed() { local rest=${1#*bd04effe}; printf '%s' "${rest:8:32}"; }
[[ "$(fixed "$installer_version")" == "$(fixed "$app_version")" ]] ||
  fail "installer version numbers differ from the application's"

check_installed() {  # WHEN
  local listing expected_listing
  listing=$(cd "$install_dir" 2>/dev/null && find . -mindepth 1 | sort) || true
  expected_listing=$( (echo ./Uninstall.exe; echo ./orvane_vpn_desktop.exe; echo ./dist
    echo ./WebView2Loader.dll; echo ./WebView2-LICENSE.txt
    cd "$dist" && find . -mindepth 1 | sed 's|^\./|./dist/|') | sort)
  [[ "$listing" == "$expected_listing" ]] ||
    fail "$1: installed files differ:"$'\n'"$(diff <(echo "$expected_listing") <(echo "$listing"))"
  cmp -s "$exe" "$install_dir/orvane_vpn_desktop.exe" || fail "$1: the installed exe is not the built one"
  # The WebView2 loader and the SDK's licence travel beside the executable, as in the build.
  for file in WebView2Loader.dll WebView2-LICENSE.txt; do
    cmp -s "$(dirname "$exe")/$file" "$install_dir/$file" || fail "$1: $file is not installed beside the exe"
  done
  diff -r "$dist" "$install_dir/dist" >/dev/null || fail "$1: the installed page files differ from $dist"

  if [[ ! -f "$shortcut" ]]; then
    fail "$1: no Start-menu shortcut at $shortcut"
  else
    # The target is kept as ANSI text; the icon location (flag 0x40) as UTF-16 text.
    strings -a "$shortcut" | grep -qxF "$exe_win" || fail "$1: the shortcut does not start $exe_win"
    local flags
    flags=$(od -An -tu4 -j 20 -N 4 "$shortcut" | tr -d ' ')
    if ! ((flags & 0x40)) || ! strings -a -el "$shortcut" | grep -qF "$exe_win"; then
      fail "$1: the shortcut does not take its icon from $exe_win"
    fi
  fi

  local entry
  entry=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || true
  for value in "DisplayName REG_SZ Orvane VPN" "DisplayVersion REG_SZ 0.1.0" \
    "Publisher REG_SZ vudoruruv" "InstallLocation REG_SZ $install_win" \
    "UninstallString REG_SZ \"$install_win\\Uninstall.exe\"" \
    "QuietUninstallString REG_SZ \"$install_win\\Uninstall.exe\" /S"; do
    read -r name type data <<<"$value"
    grep -qxF "    $name    $type    $data" <<<"$entry" || fail "$1: uninstall entry lacks $name = $data"
  done
}

# The shortcut gets the program's taskbar identity through its property store. Wine's shell link
# takes the property and keeps nothing (its property store is a stub that says so on its fixme
# channel), so the value cannot be read back here: the check is that the installer set it and
# committed it. The value is the identifier of the uninstall entry checked above, from one source.
install_trace=$(WINEDEBUG=fixme+shell wine "$installer" /S 2>&1 >/dev/null) || true
wineserver -w
check_installed "after installing"
grep -q 'propertystore_SetValue' <<<"$install_trace" && grep -q 'propertystore_Commit' <<<"$install_trace" ||
  fail "the installer gave the shortcut no taskbar identity"

# Over an existing installation, the earlier one removes its own files first.
wine "$installer" /S
wineserver -w
check_installed "after installing again"

# A file of the user's inside the folder survives the uninstaller, and keeps the folder.
echo "the user's own" >"$install_dir/notes.txt"
wine "$install_dir/Uninstall.exe" /S
wineserver -w
left=$(cd "$install_dir" 2>/dev/null && find . -mindepth 1 | sort) || true
[[ "$left" == "./notes.txt" ]] || fail "after uninstalling, the folder holds: ${left:-nothing}"
[[ ! -e "$shortcut" ]] || fail "after uninstalling, the shortcut is still there"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "after uninstalling, the uninstall entry is still there"

if ((failures)); then
  echo "$failures check(s) failed for $installer" >&2
  exit 1
fi
echo "$installer: installs per user, installs again over itself, uninstalls only its own files"
