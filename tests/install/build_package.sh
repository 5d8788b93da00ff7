#!/usr/bin/env bash
# Builds the Debian package from the build tree as it stands into OUT_DIR, leaving exactly one
# .deb there for the other install tests.
# Usage: build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }

build="$1"
out="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" > /dev/null || fail "needs $tool"
done

# With Ninja, CPack installs the tree as it is built and builds nothing itself (other
# generators would first build everything): the package holds what the other tests ran against.
grep -q "^CMAKE_GENERATOR:INTERNAL=Ninja$" "$build/CMakeCache.txt" \
    || fail "the build tree must use Ninja, or packaging would first build all of it"

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
rm -rf "$out/_CPack_Packages"

shopt -s nullglob
debs=("$out"/*.deb)
[ "${#debs[@]}" = 1 ] || { cat "$out/cpack.log"; fail "expected one .deb in $out, found ${#debs[@]}"; }
echo "built ${debs[0]} ($(stat -c %s "${debs[0]}") bytes)"
echo PASS
