#!/usr/bin/env bash
# scripts/install-deps against a stand-in package manager: dpkg-query reports the
# packages named in FAKE_MISSING as not installed, apt-get talks at length and
# ends with FAKE_APT_STATUS when it installs (sudo, for a user who is not root,
# only runs what it is given).
set -uo pipefail
source "$(dirname "$0")/script-test.sh" scripts/install-deps

mkdir "$scratch/bin"
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${*: -1}
case " $FAKE_MISSING " in
  *" $package "*) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
esac
printf 'install ok installed'
STUB
cat >"$scratch/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_CALLS"
for i in $(seq 1 150); do echo "Get:$i http://deb.example/debian bookworm/main somepackage $i"; done
if [ "$1" = install ]; then
  [ "$FAKE_APT_STATUS" = 0 ] || echo "E: Unable to locate package ${*: -1}" >&2
  exit "$FAKE_APT_STATUS"
fi
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$scratch/bin/sudo"
chmod +x "$scratch/bin/"*

export FAKE_CALLS=$scratch/calls MARROWFIELD_INSTALL_LOG=$scratch/logs/install.log
# run <missing> <apt-get status> [<group>...]
run() {
  status=0
  rm -f "$FAKE_CALLS" "$MARROWFIELD_INSTALL_LOG"
  FAKE_MISSING=$1 FAKE_APT_STATUS=$2 PATH="$scratch/bin:$PATH" "$root/scripts/install-deps" "${@:3}" \
    >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
}

# Nothing missing: nothing said, nothing run.
run "" 0
[ "$status" = 0 ] || fail "nothing missing: exit code $status"
[ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "nothing missing: something was said"
[ ! -e "$FAKE_CALLS" ] || fail "nothing missing: apt-get was run"

# Two missing: one line a stage, the package manager's output only in the log.
run "cmake xdotool" 0
[ "$status" = 0 ] || fail "installing: exit code $status"
[ "$(cat "$scratch/out")" = "Missing packages: cmake xdotool
Installing them with apt-get (its output: $MARROWFIELD_INSTALL_LOG)
Installed 2 packages." ] || fail "installing: not the three stage lines"
[ ! -s "$scratch/err" ] || fail "installing: standard error is not empty"
[ "$(grep -c '^Get:' "$MARROWFIELD_INSTALL_LOG")" = 300 ] || fail "installing: the log does not hold apt-get's output"
grep -qx "apt-get install -y -q --no-install-recommends cmake xdotool" "$FAKE_CALLS" ||
  fail "installing: apt-get was not asked for the missing packages"

# A failed installation: the stages so far, then the whole log on standard error.
run "libogre-1.12-dev" 100
[ "$status" = 100 ] || fail "failing: exit code $status, expected apt-get's 100"
[ "$(grep -c '' "$scratch/out")" = 2 ] || fail "failing: more or fewer than two stage lines"
grep -q "^Installing failed (apt-get ended with 100); its output, from $MARROWFIELD_INSTALL_LOG:\$" "$scratch/err" ||
  fail "failing: not said"
grep -qx "E: Unable to locate package libogre-1.12-dev" "$scratch/err" || fail "failing: the log was not shown"
[ "$(grep -c '^Get:' "$scratch/err")" = 300 ] || fail "failing: not the whole log shown"
# Groups: the whole build needs no fuzzing toolchain, the library's tests no
# Ogre; a package two groups share is asked for once.
run "clang libclang-rt-14-dev" 0
[ ! -e "$FAKE_CALLS" ] || fail "whole build: the fuzzing toolchain was installed"
run "libogre-1.12-dev libbenchmark-dev" 0 library
[ ! -e "$FAKE_CALLS" ] || fail "library: Ogre or Google Benchmark was installed"
run "cmake libgtest-dev libogre-1.12-dev" 0 library
grep -qx "apt-get install -y -q --no-install-recommends cmake libgtest-dev" "$FAKE_CALLS" ||
  fail "library: not asked for the compiler's tools and GoogleTest alone"
run "clang libclang-rt-14-dev libogre-1.12-dev xvfb" 0 programs fuzz
grep -qx "apt-get install -y -q --no-install-recommends libogre-1.12-dev xvfb clang libclang-rt-14-dev" \
  "$FAKE_CALLS" || fail "programs and fuzz: not asked for each missing package once"

# An unknown group: said, nothing installed.
run "cmake" 0 ogre
[ "$status" = 2 ] || fail "unknown group: exit code $status"
grep -q "^unknown group: ogre" "$scratch/err" || fail "unknown group: not said"
[ ! -e "$FAKE_CALLS" ] || fail "unknown group: apt-get was run"
echo "PASS [scripts/install-deps]"
