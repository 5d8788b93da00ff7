#!/usr/bin/env bash
# The program and the simulator installed from their Debian packages (unpacked into a temporary
# root) run the browser-editor end-to-end test: a browser device's editor must load the
# device's page. The dynamic loader's trace must show that GTK and WebKitGTK were found
# through the package's own links, so the browser works without the -dev packages that
# would otherwise provide those file names.
# Usage: installed_browser_test.sh PACKAGE_DIR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; exit 1; }

package_dir="$1"; source_dir="$2"; shots="${3:-}"
remote_deb="$(package_file "$package_dir" zvk-remote)" || exit 1
tools_deb="$(package_file "$package_dir" zvk-tools)" || exit 1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$remote_deb" "$work/root"
dpkg-deb -x "$tools_deb" "$work/root"
mkdir -p "$work/ld"

# The package's links to GTK and WebKitGTK are relative, for where the package is installed:
# the unpacked root gets the machine's library folder they lead into, as an installation at /
# would have it from the package's dependencies.
links="$(dirname "$(find "$work/root" -name libgtk-3.so | head -n 1)")"
for link in "$links"/*.so; do
    target_dir="$(dirname "$(readlink "$link")")"
    case "$target_dir" in /*) continue ;; esac
    inside="$(realpath -m "$links/$target_dir")"
    outside="/${inside#"$work/root/"}"
    [ -e "$inside" ] || { mkdir -p "$(dirname "$inside")"; ln -s "$outside" "$inside"; }
done

# Only the program (and its browser process, which inherits the environment) is traced.
cat > "$work/zvk-remote-traced" << SH
#!/bin/sh
LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld/trace" exec "$work/root/usr/bin/zvk-remote" "\$@"
SH
chmod +x "$work/zvk-remote-traced"

"$source_dir/tests/app/browser_editor_e2e.sh" \
    "$work/zvk-remote-traced" "$work/root/usr/bin/zvk-devsim" "$source_dir" ${shots:+"$shots"} \
    || fail "the installed program failed the browser editor test"

# The loader tries the run path first; had the link there not resolved, its next step would
# be the cache or another folder.
for library in libgtk-3.so libwebkit2gtk-4.0.so; do
    found=0
    for trace in "$work/ld"/trace.*; do
        next="$(grep -A1 "trying file=.*/zvk-remote/$library\$" "$trace" | sed -n 2p || true)"
        if grep -q "trying file=.*/zvk-remote/$library\$" "$trace" && ! grep -q "trying file=\|search" <<< "$next"; then
            found=1
            echo "$(basename "$trace"): $(grep -m1 "trying file=.*/zvk-remote/$library\$" "$trace" | sed 's/^ *[0-9]*:[[:space:]]*//')"
        fi
    done
    [ "$found" = 1 ] || fail "no process of the program loaded $library through the package's link"
done
echo PASS
