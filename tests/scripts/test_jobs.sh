#!/usr/bin/env bash
# scripts/build and scripts/test with cmake and ctest stubbed: HANGUL_JOBS caps their
# parallelism (every core by default), a bad value stops them, the build is configured with
# warnings as errors, and what a test leaves in /tmp fails the run. The stubs live below the
# folder given (the build's), outside the /tmp that scripts/test may replace.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/hangul-jobs-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
failed=0
check() {  # what, expected status, expected text in the calls or the error, command...
  local what=$1 status=$2 want=$3
  shift 3
  rm -f "$work/calls"
  "$@" >"$work/out" 2>&1
  local got=$?
  if [ "$got" != "$status" ] || ! grep -qF -- "$want" "$work/calls" "$work/out" 2>/dev/null; then
    echo "FAIL $what: status $got (want $status), no '$want' in:"
    cat "$work/calls" "$work/out" 2>/dev/null
    failed=1
  fi
}
mkdir "$work/build"
run() { env PATH="$work/bin:$PATH" HANGUL_BUILD_DIR="$work/build" HANGUL_TEST_TMP=1 "$@"; }
cores=$(nproc)
check "build, default" 0 "cmake --build $work/build --parallel $cores" run HANGUL_JOBS= "$root/scripts/build"
check "build, capped" 0 "cmake --build $work/build --parallel 3" run HANGUL_JOBS=3 "$root/scripts/build"
check "build, warnings" 0 "-DHANGUL_WERROR=ON" run HANGUL_WERROR= "$root/scripts/build"
check "test, capped" 0 "ctest --output-on-failure --parallel 2" run HANGUL_JOBS=2 "$root/scripts/test"
for bad in 0 -1 many; do
  check "build, HANGUL_JOBS='$bad'" 2 "HANGUL_JOBS must be" run HANGUL_JOBS="$bad" "$root/scripts/build"
done
# A /tmp of the tests' own, where one can be had: what a test leaves there is named.
if unshare --mount --propagation private true 2>/dev/null; then
  printf '#!/bin/sh\necho "ctest $*" >>"%s/calls"\ntouch /tmp/left-by-a-test\n' "$work" >"$work/bin/ctest"
  check "test, leftovers" 1 "left-by-a-test" run HANGUL_TEST_TMP= "$root/scripts/test"
  [ -e /tmp/left-by-a-test ] && { echo "FAIL: the leftover reached the machine's /tmp"; failed=1; }
fi
exit $failed
