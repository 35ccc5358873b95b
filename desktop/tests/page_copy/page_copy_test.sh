#!/usr/bin/env bash
# The page files beside the executable follow the page: builds the copy target over a page of its
# own and checks, after each change, that the copy is exactly the page.
#   page_copy_test.sh CMAKE BUILD_DIR TARGET WORK   (TARGET copies WORK/dist to WORK/beside)
set -euo pipefail
cmake=$1 build=$2 target=$3 work=$4
page="$work/dist" beside="$work/beside"
rm -rf "$work"
mkdir -p "$page/assets"
failures=0

copy() {
  "$cmake" --build "$build" --target "$target" >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    echo "FAIL: building $target failed" >&2
    exit 1
  }
}
expect_copy() {
  if diff -r "$page" "$beside" >/dev/null 2>&1; then
    echo "ok: $1"
  else
    echo "FAIL: $1" >&2
    diff -r "$page" "$beside" >&2 || true
    failures=$((failures + 1))
  fi
}

echo '<p>first</p>' >"$page/index.html"
echo 'one' >"$page/assets/app.js"
copy
expect_copy "the first build copies the page"

echo '<p>second</p>' >"$page/index.html"
copy
expect_copy "a rebuilt page replaces the copy, though nothing else changed"

# Same size and time stamp as the page's file: only the content tells them apart.
cp -p "$page/assets/app.js" "$work/saved" && echo 'two' >"$beside/assets/app.js"
touch -r "$work/saved" "$beside/assets/app.js"
copy
expect_copy "a copy edited by hand is put back"

rm -rf "$beside"
copy
expect_copy "a removed copy is put back"

rm "$page/assets/app.js" && echo 'three' >"$page/assets/new.js"
copy
expect_copy "files the page no longer has leave the copy"

exit "$failures"
