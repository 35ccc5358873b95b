#!/usr/bin/env bash
# scripts/gtest-run-once against a stand-in executable that ends its run as a GoogleTest
# executable can: each run must pass or fail the whole run as its record allows, and each case
# must answer from the record with its own result.
set -euo pipefail

run_once=$(cd "$(dirname "$0")/.." && pwd)/gtest-run-once
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Ends as $ENDING says: a status, with the report of a run of three cases where A.bad failed;
# "clean" and a status, with the report of A.ok alone; a crash; or a report cut short.
cat >executable <<'SCRIPT'
#!/usr/bin/env bash
report=${*: -1}
report=${report#--gtest_output=xml:}
cases='<testcase name="ok" status="run" result="completed" time="0.01" classname="A"/>
<testcase name="bad" status="run" result="completed" time="0" classname="A"><failure message="m" type=""><![CDATA[a.cpp:3
Expected: 1 < 2]]></failure></testcase>
<testcase name="skip" status="run" result="skipped" time="0" classname="A"><skipped message=""/></testcase>'
case $ENDING in
  crash) echo "[ RUN      ] A.ok"; kill -SEGV $$ ;;
  cut) printf '<testsuites><testsuite name="A">%s' "$cases" >"$report"; exit 1 ;;
  clean*) printf '<testsuites><testsuite name="A">%s</testsuite></testsuites>' "${cases%%$'\n'*}" \
            >"$report"
          exit "${ENDING#clean}" ;;
  *) printf '<testsuites><testsuite name="A">%s</testsuite></testsuites>' "$cases" >"$report"
     exit "$ENDING" ;;
esac
SCRIPT
chmod +x executable

failures=0
expect() {  # STATUS OUTPUT_PATTERN DESCRIPTION COMMAND...
  local status=0 output
  output=$("${@:4}" 2>&1) || status=$?
  if ((status != $1)) || ! grep -Eq "$2" <<<"$output"; then
    echo "FAIL: $3: status $status, said: $output" >&2
    failures=$((failures + 1))
  fi
}

# ENDING, the record's status and what it says.
while read -r ending status said; do
  expect "$status" "$said" "a run that ends with $ending" env ENDING="$ending" \
    "$run_once" record record.xml -- ./executable
done <<'CASES'
1 0 ^3.cases.recorded.*1.failed$
crash 1 status.-?[0-9]+.and.left.no.report
cut 1 left.an.incomplete.report
0 1 does.not.agree.with.the.1.failed
3 1 status.3,
clean0 0 ^1.cases.recorded.*0.failed$
clean3 1 status.3,
CASES

ENDING=1 "$run_once" record record.xml -- ./executable >/dev/null
while read -r case status said; do
  expect "$status" "$said" "the case $case" "$run_once" replay record.xml -- ./executable \
    "--gtest_filter=$case" --gtest_also_run_disabled_tests
done <<'CASES'
A.ok 0 ^\[.......OK.\].A\.ok
A.bad 1 Expected:.1.<.2
A.skip 0 ^\[..SKIPPED.\].A\.skip$
A.gone 1 has.no.result.for.A\.gone
CASES

# A stale record goes before the run: a run that crashes leaves none for its cases to answer from.
ENDING=crash "$run_once" record record.xml -- ./executable >/dev/null 2>&1 || true
expect 1 "no result for A.ok: the run of ./executable left no report" "a case after a crash" \
  "$run_once" replay record.xml -- ./executable --gtest_filter=A.ok
expect 0 "^listed --gtest_list_tests$" "listing the cases" "$run_once" replay record.xml echo -- listed \
  --gtest_list_tests

((failures == 0)) || exit 1
echo "gtest-run-once judges runs and cases by their record"
