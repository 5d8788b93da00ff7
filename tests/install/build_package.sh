#!/usr/bin/env bash
# Builds the Debian packages from the build tree as it stands into OUT_DIR, leaving exactly one
# .deb of each package there for the other install tests.
# Usage: build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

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

# The manual pages and changelogs are made with the build; a tree built target by target may
# not have them yet.
cmake --build "$build" --target zvk_package_files > /dev/null || fail "the package's generated files do not build"

rm -rf "$out"
mkdir -p "$out"
start=$SECONDS
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
rm -rf "$out/_CPack_Packages"

shopt -s nullglob
debs=("$out"/*.deb)
[ "${#debs[@]}" = "${#packages[@]}" ] || { cat "$out/cpack.log"; fail "expected ${#packages[@]} packages in $out, found ${#debs[@]}"; }
for package in "${packages[@]}"; do
    deb="$(package_file "$out" "$package")" || { cat "$out/cpack.log"; exit 1; }
    echo "built $deb ($(stat -c %s "$deb") bytes)"
done
echo "packaging took $((SECONDS - start)) s"
echo PASS
