#!/usr/bin/env bash
# Builds the Debian package from the build tree as it stands (CPack reuses what is built) into
# OUT_DIR, leaving exactly one .deb there for the other install tests.
# Usage: build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }

build="$1"
out="$2"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" > /dev/null || fail "needs $tool"
done

# CPack first builds whatever is out of date, which in an unbuilt tree is everything: the
# package is made from the tree the other tests ran against, or not at all.
if grep -q "^CMAKE_GENERATOR:INTERNAL=Ninja$" "$build/CMakeCache.txt"; then
    plan="$(cmake --build "$build" -- -n 2>&1 || true)"
    grep -q "no work to do" <<< "$plan" || { echo "$plan" | tail -n 5; fail "the build tree is not up to date: build it first"; }
fi

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
rm -rf "$out/_CPack_Packages"

shopt -s nullglob
debs=("$out"/*.deb)
[ "${#debs[@]}" = 1 ] || { cat "$out/cpack.log"; fail "expected one .deb in $out, found ${#debs[@]}"; }
echo "built ${debs[0]} ($(stat -c %s "${debs[0]}") bytes)"
echo PASS
