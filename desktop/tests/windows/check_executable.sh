#!/usr/bin/env bash
# Checks the Windows executable from outside, as Windows will load it: the PE header, the DLLs it
# imports and its resources.
#
#   check_executable.sh EXE OBJDUMP SYSTEM32
#
# SYSTEM32 is a Windows system folder (a Wine prefix's): every imported DLL must be one of its own.
set -euo pipefail

exe=$1
objdump=$2
system32=$3
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_line() {  # TEXT PATTERN WHAT
  grep -Eq "$2" <<<"$1" || fail "$3"
}

hex_of() { od -An -v -tx1 | tr -d ' \n'; }
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | hex_of; }
resource() { wrestool --extract --raw "$@" "$exe"; }

# PE header: GUI subsystem, 1 MiB of stack reserved with 4 KiB committed.
header=$("$objdump" -p "$exe")
expect_line "$header" $'^Subsystem\t+00000002\t\\(Windows GUI\\)$' "subsystem is not 2 (Windows GUI)"
expect_line "$header" $'^SizeOfStackReserve\t+0+100000$' "stack reserve is not 0x100000"
expect_line "$header" $'^SizeOfStackCommit\t+0+1000$' "stack commit is not 0x1000"

# Imports: system DLLs only, so no runtime DLL has to travel with the executable.
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$header")
[[ -n "$imports" ]] || fail "no imported DLLs found"
while read -r dll; do
  [[ -z "$dll" ]] && continue
  [[ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ]] ||
    fail "imports $dll, which is not a system DLL"
done <<<"$imports"

# Every resource is language neutral.
listing=$(wrestool --list "$exe")
if grep -v -- '--language=0 ' <<<"$listing" | grep -q .; then
  fail "resources not tagged language neutral: $(grep -v -- '--language=0 ' <<<"$listing")"
fi

# Icon group 32512: six 32-bit images, each stored as PNG, 16 to 256 px.
group=$(resource --type=14 --name=32512 | hex_of)
if [[ "${group:0:12}" != "000001000600" ]]; then
  fail "icon group 32512 is missing or does not hold six images"
else
  sizes=()
  for ((entry = 0; entry < 6; entry++)); do
    record=${group:12 + entry * 28:28}
    bits=$((16#${record:14:2}${record:12:2}))
    id=$((16#${record:26:2}${record:24:2}))
    ((bits == 32)) || fail "icon $id is not 32 bits per pixel"
    kind=$(resource --type=3 --name="$id" | file -b -)
    if [[ "$kind" =~ ^PNG\ image\ data,\ ([0-9]+)\ x\ ([0-9]+),\ 8-bit/color\ RGBA ]]; then
      sizes+=("${BASH_REMATCH[1]}x${BASH_REMATCH[2]}")
    else
      fail "icon $id is not a PNG with alpha: $kind"
    fi
  done
  [[ "${sizes[*]}" == "16x16 32x32 48x48 64x64 128x128 256x256" ]] ||
    fail "icon sizes are ${sizes[*]}"
fi

# Version block: fixed part, the six strings of table 0000/04b0, translation 0x0000 1200.
version=$(resource --type=16 --name=1 | hex_of)
fixed=${version#*bd04effe}
if [[ "$fixed" == "$version" ]]; then
  fail "no fixed version information"
else
  # Struct version, file 0.1.0.0, product 0.1.0.0, (flags mask), no flags, NT Win32, application.
  [[ "${fixed:0:40}" == "00000100010000000000000001000000""00000000" ]] ||
    fail "file or product version is not 0.1.0.0"
  [[ "${fixed:48:24}" == "000000000400040001000000" ]] ||
    fail "flags, operating system or file type are not none, VOS_NT_WINDOWS32, VFT_APP"
fi
[[ "$version" == *"$(utf16_hex 000004b0)"* ]] || fail "no string table 000004b0"
expect_string() {  # KEY VALUE
  local after=${version#*"$(utf16_hex "$1")0000"}
  if [[ "$after" == "$version" ]]; then
    fail "version string $1 is missing"
    return
  fi
  while [[ "$after" == 0000* ]]; do after=${after#0000}; done
  [[ "$after" == "$(utf16_hex "$2")0000"* ]] || fail "version string $1 is not \"$2\""
}
expect_string CompanyName vudoruruv
expect_string FileDescription "Orvane VPN"
expect_string FileVersion 0.1.0
expect_string ProductName "Orvane VPN"
expect_string ProductVersion 0.1.0
expect_string LegalCopyright "Copyright (C) 2026 vudoruruv"
[[ "${version: -8}" == "0000b004" ]] || fail "translation is not 0x0000, 1200"

# Manifest: the version 6 common controls, and per-monitor DPI awareness.
manifest=$(resource --type=24 --name=1 | tr -s '\r\n\t' '   ')
for attribute in 'name="Microsoft.Windows.Common-Controls"' 'version="6.0.0.0"' \
  'publicKeyToken="6595b64144ccf1df"' 'processorArchitecture="\*"' 'language="\*"'; do
  expect_line "$manifest" "<assemblyIdentity[^>]*$attribute" "manifest lacks $attribute"
done
expect_line "$manifest" '<dpiAwareness[^>]*>PerMonitorV2' "manifest lacks per-monitor v2 DPI awareness"

if ((failures)); then
  echo "$failures check(s) failed for $exe" >&2
  exit 1
fi
echo "$exe: header, imports and resources as expected"
