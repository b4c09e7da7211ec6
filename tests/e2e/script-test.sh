# What the tests of the scripts share, sourced with the script's name:
#   source script-test.sh <label>
# the repository root, a scratch folder removed at the end, and
# fail <message>, which shows what the script said (files "out" and "err" there).
script_label=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL [$script_label]: $*" >&2
  for f in out err; do [ -s "$scratch/$f" ] && { echo "--- $f:" >&2; cat "$scratch/$f" >&2; }; done
  exit 1
}
