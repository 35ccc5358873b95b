#!/usr/bin/env bash
# Installs the Debian package into this machine with apt-get, as a user would, starts the installed
# program from its desktop entry and checks that it shows its page, then removes and purges the
# package and checks that none of its files or folders is left. Needs root (CI runs as root).
#
#   install_and_remove.sh DEB WITH_KEYRING WITH_DISPLAY SCREENSHOT
#
# WITH_KEYRING is scripts/with-keyring: the program runs on a private bus with a fresh keyring.
# WITH_DISPLAY is scripts/with-display: it runs on a private X display.
# SCREENSHOT is where the window's picture is saved.
set -euo pipefail

deb=$(realpath "$1")
with_keyring=$2
with_display=$3
screenshot=$4
here=$(cd "$(dirname "$0")" && pwd)
package=orvane-vpn-desktop

if ((EUID != 0)); then
  echo "SKIP: installing a package needs root; run this test as root (CI does)" >&2
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
status_of() { dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true; }
apt() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o Dpkg::Use-Pty=0 "$@"; }

# Whatever happens, the machine is left without the package. A copy left over from an earlier
# run goes first, so that it cannot hide what this one leaves behind.
purge() { [[ -z "$(status_of)" || "$(status_of)" == "pn " ]] || apt purge "$package" >/dev/null; }
purge
trap purge EXIT

# What the package holds, and which of its folders the machine already had (those stay).
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$')
declare -A had_dir
for path in "${paths[@]}"; do
  [[ ! -d "$path" ]] || had_dir[$path]=1
done

apt install --no-install-recommends "$deb"
[[ "$(status_of)" == "ii " ]] || fail "after apt-get install the package status is '$(status_of)'"
[[ "$(dpkg-query -W -f='${Version}' "$package")" == 0.1.0-1 ]] || fail "installed version is not 0.1.0-1"
# Every installed file matches the package's checksums.
verify=$(dpkg --verify "$package") || true
[[ -z "$verify" ]] || fail "dpkg --verify: $verify"

"$with_keyring" "$with_display" "$here/first_call.sh" \
  "/usr/share/applications/orvane-vpn-desktop.desktop" "$screenshot"

apt remove "$package"
# With no configuration files to keep, dpkg forgets the package at once; otherwise it keeps them
# until the purge.
[[ -z "$(status_of)" || "$(status_of)" == "rc " ]] ||
  fail "after apt-get remove the package status is '$(status_of)'"
left=()
for path in "${paths[@]}"; do
  if [[ -d "$path" && ! -L "$path" ]]; then
    [[ -v had_dir[$path] ]] || left+=("$path/")
  elif [[ -e "$path" || -L "$path" ]]; then
    left+=("$path")
  fi
done
((${#left[@]} == 0)) || fail "apt-get remove left behind: ${left[*]}"

[[ -z "$(status_of)" ]] || apt purge "$package"
[[ -z "$(status_of)" || "$(status_of)" == "pn " ]] ||
  fail "after apt-get purge the package status is '$(status_of)'"
shopt -s nullglob
records=(/var/lib/dpkg/info/"$package".* /var/lib/dpkg/info/"$package":*)
((${#records[@]} == 0)) || fail "dpkg still keeps ${records[*]}"
echo "$deb: installs, starts and shows its page, removes and purges without a trace"
