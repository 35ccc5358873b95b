#!/usr/bin/env bash
# Checks the built Debian package from outside: its control fields, exactly which paths it holds
# with their modes and owners, the desktop entry and icons, and how the executable was built.
#
#   check_contents.sh DEB DIST
#
# DIST is the page build the package was made from: all of it belongs beside the executable.
set -euo pipefail

deb=$1
dist=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/deb-contents.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"

app=usr/lib/orvane-vpn-desktop
id=orvane-vpn-desktop
component=dar.udarurizi.vorerer

# Control fields; Depends comes from dpkg-shlibdeps, so the libraries it names must be there.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == orvane-vpn-desktop ]] || fail "Package is $(field Package)"
[[ "$(field Version)" == 0.1.0-1 ]] || fail "Version is $(field Version)"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture is $(field Architecture)"
[[ "$(field Section)" == net ]] || fail "Section is $(field Section)"
[[ "$(field Description)" == "Orvane VPN - Fast. Secure. Worldwide. Native Desktop Client"$'\n'* ]] ||
  fail "Description synopsis is not the product's description"
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 libstdc++6; do
  [[ ", $(field Depends)," == *", $library "[\(,]* ]] || fail "Depends lacks $library: $(field Depends)"
done

# Every path, with its type, mode and owner: "MODE OWNER PATH[ -> TARGET]".
listing=$(dpkg-deb -c "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' | sed 's| \./| /|; s|/$||')
expected=$(
  dirs() { for d in "$@"; do echo "drwxr-xr-x root/root /$d"; done; }
  files() { for f in "$@"; do echo "-rw-r--r-- root/root /$f"; done; }
  dirs usr usr/bin usr/lib "$app" usr/share usr/share/applications usr/share/doc \
    usr/share/doc/orvane-vpn-desktop usr/share/icons usr/share/icons/hicolor usr/share/lintian \
    usr/share/lintian/overrides usr/share/man usr/share/man/man1 usr/share/metainfo
  echo "lrwxrwxrwx root/root /usr/bin/orvane-vpn-desktop -> ../lib/orvane-vpn-desktop/orvane_vpn_desktop"
  echo "-rwxr-xr-x root/root /$app/orvane_vpn_desktop"
  (cd "$dist" && find . -mindepth 1 -type d | sort | sed "s|^\.|$app/dist|") | while read -r d; do dirs "$d"; done
  dirs "$app/dist"
  (cd "$dist" && find . -type f | sed "s|^\.|$app/dist|") | while read -r f; do files "$f"; done
  files "usr/share/applications/$id.desktop" usr/share/doc/orvane-vpn-desktop/copyright \
    usr/share/doc/orvane-vpn-desktop/changelog.Debian.gz usr/share/lintian/overrides/orvane-vpn-desktop \
    usr/share/man/man1/orvane-vpn-desktop.1.gz "usr/share/metainfo/$component.metainfo.xml"
  for size in 16 32 48 64 128 256; do
    dirs "usr/share/icons/hicolor/${size}x$size" "usr/share/icons/hicolor/${size}x$size/apps"
    files "usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  done
  dirs usr/share/icons/hicolor/scalable usr/share/icons/hicolor/scalable/apps
  files "usr/share/icons/hicolor/scalable/apps/$id.svg"
)
if ! difference=$(diff <(sort <<<"$expected") <(sort <<<"$listing")); then
  fail "paths differ from the expected layout (< expected, > in the package):"$'\n'"$difference"
fi

# The page files are the page build's, byte for byte.
diff -r "$dist" "$work/root/$app/dist" >/dev/null || fail "$app/dist differs from $dist"

# The desktop entry is valid and launches the program the package installs, with its icon.
entry="$work/root/usr/share/applications/$id.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
if [[ ! -f "$entry" ]]; then
  fail "no desktop entry $id.desktop"
else
  validation=$(desktop-file-validate "$entry" 2>&1) || true
  [[ -z "$validation" ]] || fail "desktop-file-validate reports: $validation"
  [[ "$(key Name)" == "Orvane VPN" ]] || fail "desktop entry Name is $(key Name)"
  [[ "$(key Comment)" == "Orvane VPN - Fast. Secure. Worldwide. Native Desktop Client" ]] ||
    fail "desktop entry Comment is $(key Comment)"
  [[ "$(key Categories)" == "Network;" ]] || fail "desktop entry Categories is $(key Categories)"
  [[ "$(key Icon)" == "$id" ]] || fail "desktop entry Icon is $(key Icon)"
  [[ -L "$work/root/usr/bin/$(key Exec)" ]] || fail "desktop entry Exec $(key Exec) is not in /usr/bin"
fi
# The AppStream component is valid (offline: nothing here reaches the network) and launches the
# desktop entry.
metainfo="$work/root/usr/share/metainfo/$component.metainfo.xml"
if [[ -f "$metainfo" ]]; then
  validation=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate reports: $validation"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream component does not launch $id.desktop"
fi
for size in 16 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  [[ "$(file -b "$png")" == "PNG image data, $size x $size,"* ]] || fail "$png is $(file -b "$png")"
done

# Stripped and hardened: PIE, full RELRO with immediate binding, stack protector, fortified calls.
exe="$work/root/$app/orvane_vpn_desktop"
[[ "$(file -b "$exe")" == *"pie executable"*", stripped" ]] || fail "executable: $(file -b "$exe")"
readelf -lW "$exe" | grep -q GNU_RELRO || fail "executable has no RELRO segment"
readelf -d "$exe" | grep -Eq 'FLAGS.*\bBIND_NOW\b' || fail "executable is not linked with -z now"
symbols=$(nm -D "$exe")
grep -q ' U __stack_chk_fail@' <<<"$symbols" || fail "executable is built without a stack protector"
grep -Eq ' U __[a-z]+_chk@' <<<"$symbols" || fail "executable calls no fortified function"

# The Debian changelog names this very version.
[[ "$(zcat "$work/root/usr/share/doc/orvane-vpn-desktop/changelog.Debian.gz" | head -n1)" == \
  "orvane-vpn-desktop (0.1.0-1) "* ]] || fail "changelog.Debian.gz does not start with version 0.1.0-1"

if ((failures)); then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "$deb: control fields, layout, desktop entry, icons and executable as expected"
