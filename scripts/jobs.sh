# Sourced by the scripts: how many jobs build and test at once. HANGUL_JOBS caps it on a shared
# machine; the default is every core.
jobs=${HANGUL_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "HANGUL_JOBS must be a number of jobs above 0, not '$jobs'" >&2
  exit 2
fi
