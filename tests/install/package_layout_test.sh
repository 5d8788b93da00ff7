#!/usr/bin/env bash
# Unpacks the Debian package into a temporary root and checks that it holds the program, the
# simulator, the desktop entry, the AppStream file and the icons where a desktop looks for them,
# and nothing else; that the validators accept them; and that the package's control fields
# carry the dependencies, licence and description.
# Usage: package_layout_test.sh PACKAGE_DIR VERSION PRIVATE_LIBDIR APP_ID ICON_SIZES...
set -euo pipefail

fail() { echo "FAIL: $*"; failed=1; }
die() { echo "FAIL: $*"; exit 1; }

package_dir="$1"; version="$2"; libdir="$3"; app_id="$4"
shift 4
icon_sizes=("$@")
failed=0

for tool in dpkg-deb desktop-file-validate appstreamcli readelf identify unshare; do
    command -v "$tool" > /dev/null || die "needs $tool"
done

shopt -s nullglob
debs=("$package_dir"/*.deb)
[ "${#debs[@]}" = 1 ] || die "expected one .deb in $package_dir (the package build test makes it)"
deb="${debs[0]}"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

#==============================================================================
# Exactly these files, and nothing else of the build.
expected=(
    "usr/bin/zvk-remote"
    "usr/bin/zvk-devsim"
    "usr/$libdir/libgtk-3.so"
    "usr/$libdir/libwebkit2gtk-4.0.so"
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/doc/zvk-remote/copyright"
)
for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done

actual="$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [ "$actual" != "$wanted" ]; then
    diff <(echo "$wanted") <(echo "$actual") || true
    fail "the package's files differ from the expected list (< expected, > found)"
fi

#==============================================================================
# The programs: executable, stripped, and the program finds its browser links through its run path.
for program in zvk-remote zvk-devsim; do
    file="$root/usr/bin/$program"
    [ -x "$file" ] || { fail "$program is not executable"; continue; }
    [ "$(stat -c %a "$file")" = 755 ] || fail "$program should have mode 755"
    readelf -h "$file" | grep -q "EXEC\|DYN" || fail "$program is not an ELF program"
    readelf -S "$file" | grep -q "\.debug_info" && fail "$program carries debug information"
done

app="$root/usr/bin/zvk-remote"
runpath="$(readelf -d "$app" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')"
echo "run path: $runpath"
found_links=0
IFS=: read -r -a runpath_dirs <<< "$runpath"
for dir in "${runpath_dirs[@]}"; do
    dir="${dir//\$ORIGIN/$root/usr/bin}"
    [ -L "$dir/libgtk-3.so" ] && [ -L "$dir/libwebkit2gtk-4.0.so" ] && found_links=1
done
[ "$found_links" = 1 ] || fail "the program's run path ($runpath) does not lead to its browser links"

depends="$(dpkg-deb -f "$deb" Depends)"
# The package names of Depends, one a line, without versions.
depends_names="$(sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends")"
for link in libgtk-3.so libwebkit2gtk-4.0.so; do
    target="$(readlink "$root/usr/$libdir/$link" || true)"
    [ -n "$target" ] || { fail "$link is not a link"; continue; }
    # Where the link leads once the package is installed at /.
    case "$target" in
        /*) resolved="$target" ;;
        *)  resolved="$(realpath -m -s "/usr/$libdir/$target")" ;;
    esac
    echo "$link -> $target ($resolved)"
    [ -f "$resolved" ] || { fail "$link leads to $resolved, which does not exist on this system"; continue; }
    # The library behind the link must come with the package's dependencies.
    owner="$(dpkg-query --search "$resolved" | sed 's/[:,].*//')"
    grep -qxF "$owner" <<< "$depends_names" || fail "$link points into $owner, which the package does not depend on"
done

#==============================================================================
# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zvk-remote ] || fail "package name should be zvk-remote, is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version should be $version, is $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
echo "Depends: $depends"
# Computed from the libraries the programs link, plus the two the browser loads at run time.
for package in libc6 libstdc++6 libpng16-16 libfreetype6 libgtk-3-0 libwebkit2gtk-4.0-37; do
    grep -qxF "$package" <<< "$depends_names" || fail "Depends lacks $package"
done
grep -q -- "-dev$" <<< "$depends_names" && fail "the package should not need development packages"
description="$(field Description)"
[ "$(wc -l <<< "$description")" -ge 2 ] || fail "the description needs a summary line and a long description"
grep -q "GPL-3.0-or-later" "$root/usr/share/doc/zvk-remote/copyright" || fail "the copyright file does not name the licence"
grep -q "/usr/share/common-licenses/GPL-3" "$root/usr/share/doc/zvk-remote/copyright" || fail "the copyright file does not point at the licence text"

#==============================================================================
# The desktop entry, as the menu reads it.
desktop="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = "ZVK Remote" ] || fail "desktop entry Name should be \"ZVK Remote\""
[ "$(key Type)" = Application ] || fail "desktop entry Type should be Application"
[ -n "$(key Comment)" ] || fail "desktop entry has no Comment"
exec_program="$(key Exec | awk '{ print $1 }')"
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec names $exec_program, which the package does not put in /usr/bin"
[ "$(key Icon)" = "$app_id" ] || fail "desktop entry Icon should be $app_id"
[ "$(key StartupWMClass)" = "ZVK Remote" ] || fail "StartupWMClass should be the window's class, \"ZVK Remote\""

#==============================================================================
# The icons: one per theme size, drawn at that size, transparent outside the tile, opaque inside.
for size in "${icon_sizes[@]}"; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$icon" ] || continue
    read -r w h corner centre <<< "$(identify -format '%w %h %[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]' "$icon")"
    [ "$w $h" = "$size $size" ] || fail "icon for ${size}x${size} is ${w}x${h}"
    [ "$corner" = 0 ] || fail "icon ${size}: the corner should be transparent (alpha $corner)"
    [ "$centre" = 1 ] || fail "icon ${size}: the middle should be opaque (alpha $centre)"
done

#==============================================================================
# The AppStream file, alone and together with the desktop entry and icons it refers to. The
# validator may look up URLs: it runs in a network namespace of its own, with --no-net as well.
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
unshare -n appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo file"
unshare -n appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id should be $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch the desktop entry"
newest="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)"
[ "$newest" = "$version" ] || fail "the newest release in the metainfo file is $newest, the package is $version"

[ "$failed" = 0 ] || exit 1
echo PASS
