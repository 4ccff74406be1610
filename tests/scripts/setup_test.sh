#!/usr/bin/env bash
# Runs scripts/setup.sh with stand-ins for id, dpkg-query, apt-get, sudo and npm
# on an otherwise empty PATH, so nothing on this machine is installed or changed.
# The font cache is a temporary folder.
# Usage: setup_test.sh <path to setup.sh>
set -uo pipefail
bash=$(command -v bash)
grep=$(command -v grep)
sed=$(command -v sed)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the project's scripts, with the JavaScript client installed from its
# lock, so nothing the stand-ins write lands in the source tree.
src=$(cd "$(dirname "$1")/.." && pwd)
mkdir -p "$work/root/tests/server/js/node_modules"
cp -r "$src/scripts" "$work/root/scripts"
cp "$src/tests/server/js/package-lock.json" "$work/root/tests/server/js/"
cp "$src/tests/server/js/package-lock.json" "$work/root/tests/server/js/node_modules/.velk-lock"
setup=$work/root/scripts/$(basename "$1")
bin=$work/bin
mkdir -p "$bin"
ln -s "$(command -v env)" "$bin/env"

# The machine's state: the packages still missing, one a line; what apt-get saw.
cat >"$bin/id" <<SH
#!$bash
[[ \$1 == -u ]] && echo "\$FAKE_UID"
SH
cat >"$bin/dpkg-query" <<SH
#!$bash
pkg=\${!#}
"$grep" -qx "\$pkg" "$work/missing" && exit 1
echo -n "install ok installed"
SH
cat >"$bin/apt-get" <<SH
#!$bash
echo "uid=\$FAKE_UID frontend=\${DEBIAN_FRONTEND:-} apt-get \$*" >>"$work/calls"
[[ -n \${FAKE_APT_FAILS:-} ]] && exit 100
if [[ " \$* " == *" install "* ]]; then
  for a in "\$@"; do "$sed" -i "/^\$a\\\$/d" "$work/missing"; done
fi
exit 0
SH
# Like sudo: runs as root with a cleared environment.
cat >"$work/sudo" <<SH
#!$bash
echo "sudo \$*" >>"$work/calls"
exec "$bin/env" -i PATH="$bin" FAKE_UID=0 "\$@"
SH
# Like npm pack: writes a tarball that is not the pinned one.
cat >"$work/npm" <<SH
#!$bash
echo "npm \$*" >>"$work/calls"
echo "not a font package" >forged.tgz
echo forged.tgz
SH
chmod +x "$bin"/* "$work/sudo" "$work/npm"
for tool in base64 od tr sha512sum cut tar mktemp mkdir cp mv rm; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

# A font cache filled from the committed lock: the set-up leaves it alone.
fonts=$work/fonts
fill_font_cache() {
  mkdir -p "$fonts"
  echo face >"$fonts/LilitaOne-Regular.ttf"; echo face >"$fonts/Baloo2.ttf"
  cp "$(dirname "$setup")/fonts/package-lock.json" "$fonts/fonts.lock"
}
fill_font_cache

failures=0
check() {  # check <what> <condition...>
  local what=$1; shift
  if ! "$@"; then
    echo "FAIL: $what"
    echo "--- output:"; cat "$work/out"
    echo "--- calls:"; cat "$work/calls" 2>/dev/null
    failures=$((failures + 1))
  fi
}
run() {  # run <uid> <with sudo: yes/no> [env...]
  local uid=$1 with_sudo=$2; shift 2
  rm -f "$work/calls" "$bin/sudo" "$bin/npm"
  [[ $with_sudo == yes ]] && ln -s "$work/sudo" "$bin/sudo"
  [[ -n ${WITH_NPM:-} ]] && ln -s "$work/npm" "$bin/npm"
  "$bin/env" -i PATH="$bin" FAKE_UID="$uid" VELK_FONT_CACHE="$fonts" "$@" "$bash" "$setup" >"$work/out" 2>&1
}
calls() { cat "$work/calls" 2>/dev/null; }
missing() { printf '%s\n' "$@" >"$work/missing"; }

# As root, two packages missing: apt-get is called directly, non-interactive,
# with exactly the missing packages; a second run finds everything and does nothing.
missing libfmt-dev xvfb
run 0 no; rc=$?
check "root install succeeds" test $rc -eq 0
check "root calls apt-get directly, update then install" \
  test "$(calls)" = "$(printf '%s\n' \
    'uid=0 frontend=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 update' \
    'uid=0 frontend=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 install -y --no-install-recommends libfmt-dev xvfb')"
check "packages are installed afterwards" test ! -s "$work/missing"
run 0 no; rc=$?
check "rerun succeeds" test $rc -eq 0
check "rerun installs nothing" test -z "$(calls)"
check "rerun says all is present" grep -q "setup: all [0-9]* packages present" "$work/out"

# As a user with sudo: every apt-get goes through sudo, and the settings survive
# sudo's cleared environment.
missing libsdl2-dev
run 1000 yes; rc=$?
check "sudo install succeeds" test $rc -eq 0
check "apt-get runs as root through sudo, non-interactive" \
  test "$(calls | grep -c '^uid=0 frontend=noninteractive apt-get')" -eq 2
check "sudo was used for both calls" test "$(calls | grep -c '^sudo ')" -eq 2
check "sudo install leaves nothing missing" test ! -s "$work/missing"

# As a user with everything present, sudo is not needed.
run 1000 no; rc=$?
check "nothing to do needs no sudo" test $rc -eq 0

# As a user without sudo and something missing: a clear error, nothing run.
missing libfmt-dev
run 1000 no; rc=$?
check "no sudo fails" test $rc -ne 0
check "no sudo says why" grep -q "setup: run as root or install sudo" "$work/out"
check "no sudo runs no apt-get" test -z "$(calls)"

# A fresh machine without npm gets Debian's package; one whose Node.js brought
# its own npm installs none.
missing npm
run 0 no; rc=$?
check "npm install succeeds" test $rc -eq 0
check "Debian's npm is installed when none is there" \
  test "$(calls | grep -c 'install -y --no-install-recommends npm$')" -eq 1
missing npm
WITH_NPM=1 run 0 no; rc=$?
check "an npm of its own is kept" test $rc -eq 0
check "no npm package over an npm of its own" test -z "$(calls)"

# A failing apt-get fails the set-up.
run 0 no FAKE_APT_FAILS=1; rc=$?
check "apt-get failure is reported" test $rc -ne 0

# Fonts: a filled cache needs no npm; an empty one is fetched with npm pack at
# the pinned versions, and a tarball that fails the integrity check is refused.
missing
run 0 no; rc=$?
check "filled font cache is kept" test $rc -eq 0
check "filled font cache says so" grep -q "fonts: pinned fonts present" "$work/out"
rm -rf "$fonts"
run 0 no; rc=$?
check "no npm fails" test $rc -ne 0
check "no npm says why" grep -q "fonts: npm is missing" "$work/out"
WITH_NPM=1 run 0 no; rc=$?
check "forged font package fails" test $rc -ne 0
check "npm pack asks for the pinned versions" \
  test "$(calls)" = "npm pack --silent --ignore-scripts @expo-google-fonts/lilita-one@0.4.1"
check "forged font package is named" grep -q "does not match the integrity" "$work/out"
check "forged font package unpacks nothing" test ! -e "$fonts/LilitaOne-Regular.ttf"
fill_font_cache

((failures == 0)) && echo "setup script: all checks passed"
exit $((failures > 0))
