#!/usr/bin/env bash
# Unpacks the Debian packages into temporary roots and checks that each holds its programs and
# their manual pages, and zvk-remote the desktop entry, the AppStream file and the icons, where
# a desktop looks for them, and nothing else; that every package carries its copyright file
# and changelog as Debian has them; that the validators accept the desktop files; and that the
# packages' control fields carry the dependencies, licence and description, zvk-remote's
# without the tools.
# Usage: package_layout_test.sh PACKAGE_DIR VERSION PRIVATE_LIBDIR APP_ID ICON_SIZES...
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; failed=1; }
die() { echo "FAIL: $*"; exit 1; }

package_dir="$1"; version="$2"; libdir="$3"; app_id="$4"
shift 4
icon_sizes=("$@")
failed=0
upstream="${version%-*}"

for tool in dpkg-deb dpkg-parsechangelog desktop-file-validate appstreamcli readelf identify unshare; do
    command -v "$tool" > /dev/null || die "needs $tool"
done

deb="$(package_file "$package_dir" zvk-remote)" || exit 1
tools_deb="$(package_file "$package_dir" zvk-tools)" || exit 1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/remote"
tools_root="$work/tools"
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$tools_deb" "$tools_root"

#==============================================================================
# Exactly these files in each package, and nothing else of the build.
expected=(
    "usr/bin/zvk-remote"
    "usr/$libdir/libgtk-3.so"
    "usr/$libdir/libwebkit2gtk-4.0.so"
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    "usr/share/man/man1/zvk-remote.1.gz"
    "usr/share/doc/zvk-remote/copyright"
    "usr/share/doc/zvk-remote/changelog.Debian.gz"
)
for size in "${icon_sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
tools_expected=(
    "usr/bin/zvk-devsim"
    "usr/bin/zvk-fwimage"
    "usr/share/man/man1/zvk-devsim.1.gz"
    "usr/share/man/man1/zvk-fwimage.1.gz"
    "usr/share/doc/zvk-tools/copyright"
    "usr/share/doc/zvk-tools/changelog.Debian.gz"
)
# A package's lintian overrides, where it has any, are its own.
for package in zvk-remote zvk-tools; do
    [ -f "$(dirname "${BASH_SOURCE[0]}")/../../packaging/debian/$package.lintian-overrides" ] || continue
    if [ "$package" = zvk-remote ]; then
        expected+=("usr/share/lintian/overrides/$package")
    else
        tools_expected+=("usr/share/lintian/overrides/$package")
    fi
done

# Compares the files under root $1 with the list after it.
check_files()
{
    local tree="$1" actual wanted
    shift
    actual="$(cd "$tree" && find . ! -type d | sed 's|^\./||' | sort)"
    wanted="$(printf '%s\n' "$@" | sort)"
    if [ "$actual" != "$wanted" ]; then
        diff <(echo "$wanted") <(echo "$actual") || true
        fail "the files of $(basename "$tree") differ from the expected list (< expected, > found)"
    fi
}
check_files "$root" "${expected[@]}"
check_files "$tools_root" "${tools_expected[@]}"

#==============================================================================
# The programs: executable, stripped, and the program finds its browser links through its run path.
for file in "$root/usr/bin/zvk-remote" "$tools_root/usr/bin/zvk-devsim" "$tools_root/usr/bin/zvk-fwimage"; do
    program="$(basename "$file")"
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
tools_field() { dpkg-deb -f "$tools_deb" "$1"; }
[ "$(field Package)" = zvk-remote ] || fail "package name should be zvk-remote, is $(field Package)"
[ "$(tools_field Package)" = zvk-tools ] || fail "package name should be zvk-tools, is $(tools_field Package)"
for f in field tools_field; do
    [ "$($f Version)" = "$version" ] || fail "package version should be $version, is $($f Version)"
    [ "$($f Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture $($f Architecture)"
    [ -n "$($f Maintainer)" ] || fail "no maintainer"
    [ "$($f Source)" = zvk-remote ] || fail "both packages are made from the source zvk-remote, not \"$($f Source)\""
    [ "$($f Priority)" = optional ] || fail "priority should be optional"
    [ -n "$($f Section)" ] || fail "no section"
    grep -q "^https://" <<< "$($f Homepage)" || fail "no https home page"
done
echo "Depends: $depends"
# Computed from the libraries the programs link, plus the two the browser loads at run time.
for package in libc6 libstdc++6 libpng16-16 libfreetype6 libgtk-3-0 libwebkit2gtk-4.0-37; do
    grep -qxF "$package" <<< "$depends_names" || fail "Depends lacks $package"
done
grep -q -- "-dev$" <<< "$depends_names" && fail "the package should not need development packages"
# The desktop program does not pull in the bench's tools in any way.
for relation in Depends Recommends Suggests Pre-Depends; do
    grep -q "zvk-tools" <<< "$(field "$relation")" && fail "zvk-remote's $relation names zvk-tools"
done
tools_depends="$(tools_field Depends)"
echo "zvk-tools Depends: $tools_depends"
for package in libc6 libstdc++6; do
    grep -qw "$package" <<< "$tools_depends" || fail "zvk-tools' Depends lacks $package"
done
grep -q "gtk\|webkit\|zvk-remote" <<< "$tools_depends" && fail "zvk-tools should need neither the desktop nor zvk-remote"
# zvk-devsim came in the first zvk-remote package: zvk-tools takes it over on an upgrade.
for relation in Breaks Replaces; do
    split="$(tools_field "$relation" | sed -n 's/.*zvk-remote (<< \([^)]*\)).*/\1/p')"
    [ -n "$split" ] && dpkg --compare-versions 0.0.1 lt "$split" && dpkg --compare-versions "$split" le "$version" \
        || fail "zvk-tools' $relation should name the zvk-remote releases that held zvk-devsim (0.0.1), not \"$(tools_field "$relation")\""
done
for f in field tools_field; do
    description="$($f Description)"
    [ "$(wc -l <<< "$description")" -ge 3 ] || fail "the description needs a summary line and a long description"
done
[ "$(field Description | head -n 1)" != "$(tools_field Description | head -n 1)" ] || fail "the two packages have the same summary"

#==============================================================================
# The files Debian wants of every package: its copyright, machine-readable, and its changelog,
# whose newest entry is this version; both compressed files without a name or time inside.
# Prints the gzip header's flags (8: a name inside), time and compression level (2: -9) of file $1.
gzip_header() { od -An -tu1 -j3 -N6 "$1" | awk '{ print $1, $2 + $3 + $4 + $5, $6 }'; }
for tree in "$root" "$tools_root"; do
    package="$(basename "$(ls -d "$tree"/usr/share/doc/*)")"
    copyright="$tree/usr/share/doc/$package/copyright"
    changelog="$tree/usr/share/doc/$package/changelog.Debian.gz"
    [ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
        || fail "$package: the copyright file is not machine-readable"
    grep -q "^License: GPL-3.0-or-later" "$copyright" || fail "$package: the copyright file does not name the licence"
    grep -q "/usr/share/common-licenses/GPL-3" "$copyright" || fail "$package: the copyright file does not point at the licence text"
    [ -f "$changelog" ] || continue
    [ "$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)" = "$version" ] \
        || fail "$package: the changelog's newest entry is not $version"
    while read -r gz; do
        [ "$(gzip_header "$gz")" = "0 0 2" ] || fail "$package: ${gz#"$tree"/} is not compressed with gzip -9n ($(gzip_header "$gz"))"
    done < <(find "$tree" -name '*.gz')
done
grep -q "^Files: juce/modules/" "$root/usr/share/doc/zvk-remote/copyright" \
    || fail "zvk-remote's copyright file does not name JUCE, which is compiled into the program"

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
[ "$newest" = "$upstream" ] || fail "the newest release in the metainfo file is $newest, the package is $version"
homepage="$(field Homepage)"
grep -q "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "the metainfo file should name the home page $homepage"
grep -q "<developer_name>..*</developer_name>" "$metainfo" || fail "the metainfo file names no developer"
shots="$(grep -c "<image type=\"source\" width=\"[1-9][0-9]*\" height=\"[1-9][0-9]*\">$homepage/screenshots/[a-z0-9-]*\.png</image>" "$metainfo" || true)"
[ "$shots" = 2 ] || fail "the metainfo file should show two screenshots from $homepage/screenshots, with their sizes ($shots found)"

[ "$failed" = 0 ] || exit 1
echo PASS
