#!/usr/bin/env bash
# Installs, upgrades, removes and purges the Debian packages with dpkg in empty temporary roots,
# as an administrator would on a machine. Each run of the table below starts from an empty
# root with a user's files of the program in place; after each step dpkg must report the
# packages as expected, with their files in place; the user's files must never change; and
# after the purge nothing of the packages may remain outside dpkg's own database.
#
# The upgrades start from packages made from the ones under test by changing only their
# version (and, for the first packaging, their split): the files are the same, so what is
# tested is dpkg's handling of the versions, the split and the files changing hands.
# The packages' dependencies live on this machine, not in the empty root, hence --force-depends;
# the root has no shell either, so maintainer scripts run outside it, with DPKG_ROOT naming it.
# Usage: dpkg_root_test.sh PACKAGE_DIR APP_ID
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; exit 1; }

package_dir="$1"; app_id="$2"

[ "$(id -u)" = 0 ] || fail "needs root for dpkg"
remote_deb="$(package_file "$package_dir" zvk-remote)" || exit 1
agent_deb="$(package_file "$package_dir" zvk-agent)" || exit 1
tools_deb="$(package_file "$package_dir" zvk-tools)" || exit 1
version="$(dpkg-deb -f "$remote_deb" Version)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

#==============================================================================
# Older packages, made from the ones under test.

# Unpacks .deb $1 into folder $2 (its files, and its control files in DEBIAN).
unpack() { dpkg-deb -R "$1" "$2"; }

# Sets control field $2 of the unpacked package $1 to $3, or removes it if $3 is empty.
set_field()
{
    local control="$1/DEBIAN/control"
    sed -i "/^$2:/d; /^$/d" "$control"
    [ -z "$3" ] || echo "$2: $3" >> "$control"
}

# Packs folder $1 into the .deb $2, quickly: these are read once, here.
pack() { dpkg-deb -Zgzip -z1 --build "$1" "$2" > /dev/null; }

# The same split at an earlier version, made there: zvk-tools took the simulator over from the
# zvk-remote releases before it.
older_version="${version%-*}-0"
for package in zvk-remote zvk-tools; do
    unpack "$package_dir/${package}_${version}_"*.deb "$work/$package-older"
    set_field "$work/$package-older" Version "$older_version"
    if [ "$package" = zvk-tools ]; then
        set_field "$work/$package-older" Breaks "zvk-remote (<< $older_version)"
        set_field "$work/$package-older" Replaces "zvk-remote (<< $older_version)"
    fi
    pack "$work/$package-older" "$work/${package}_older.deb"
    rm -rf "$work/$package-older"
done

# The first packaging, version 0.0.1: one package zvk-remote that also held the simulator, in
# /usr/bin/zvk-devsim, and neither manual pages nor a changelog.
unpack "$remote_deb" "$work/first"
unpack "$tools_deb" "$work/tools"
cp -a "$work/tools/usr/bin/zvk-devsim" "$work/first/usr/bin/"
rm -rf "$work/tools" "$work/first/usr/share/man" "$work/first/usr/share/doc/zvk-remote/changelog.Debian.gz" \
       "$work/first/usr/share/lintian" "$work/first/DEBIAN/md5sums"
set_field "$work/first" Version 0.0.1
pack "$work/first" "$work/zvk-remote_first.deb"
rm -rf "$work/first"

#==============================================================================
root=""
admin=""

# A fresh root with an empty dpkg database and a user's files of the program.
user_files=("home/alice/.config/ZVK Remote/ZVKRemote.xml" "home/alice/.config/ZVK Remote/ZVK Remote.settings"
            "root/.config/ZVK Remote/SortTree.xml")
new_root()
{
    root="$work/root"
    rm -rf "$root"
    admin="$root/var/lib/dpkg"
    mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root/tmp"
    touch "$admin/status" "$admin/available"
    local file
    for file in "${user_files[@]}"; do
        mkdir -p "$(dirname "$root/$file")"
        echo "<kept $file/>" > "$root/$file"
    done
    before="$(snapshot)"
}

# What the root holds apart from dpkg's database and the logs of this test.
snapshot() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o -path ./dpkg-logs -prune -o -print | sort); }

# Runs dpkg on the root with the arguments given; $1 names the step for the messages.
dpkg_root()
{
    local step="$1"
    shift
    mkdir -p "$root/dpkg-logs"
    dpkg --root="$root" --force-depends --force-script-chrootless --log="$root/dpkg-logs/dpkg.log" "$@" > "$root/dpkg-logs/$step.log" 2>&1 \
        || { cat "$root/dpkg-logs/$step.log"; fail "dpkg failed to $step"; }
}

# dpkg's status of package $1 in the root ("" when it does not know it).
status_of() { dpkg --root="$root" --status "$1" 2>/dev/null | sed -n 's/^Status: //p' || true; }
version_of() { dpkg --root="$root" --status "$1" 2>/dev/null | sed -n 's/^Version: //p' || true; }

# Fails unless package $1 is installed at version $2 with every file its .deb $3 holds in place
# and listed as its own.
expect_installed()
{
    local package="$1" wanted="$2" deb="$3" listed file
    [ "$(status_of "$package")" = "install ok installed" ] || fail "$step: $package is \"$(status_of "$package")\", not installed"
    [ "$(version_of "$package")" = "$wanted" ] || fail "$step: $package is at $(version_of "$package"), not $wanted"
    listed="$(dpkg --root="$root" --listfiles "$package")"
    while read -r file; do
        [ -e "$root/$file" ] || [ -L "$root/$file" ] || fail "$step: /$file of $package missing"
        grep -qxF "/$file" <<< "$listed" || fail "$step: dpkg does not list /$file as $package's"
    done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||; /\/$/d; /^$/d')
}

# Fails unless dpkg no longer has package $1 installed and none of its files is left.
expect_gone()
{
    local package="$1" deb="$2" status file
    status="$(status_of "$package")"
    case "$status" in
        ""|"unknown ok not-installed"|"deinstall ok not-installed"|"purge ok not-installed"|"deinstall ok config-files") ;;
        *) fail "$step: $package is \"$status\", not removed" ;;
    esac
    while read -r file; do
        [ -e "$root/$file" ] && fail "$step: /$file of $package left behind"
    done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||; /\/$/d; /^$/d')
    return 0
}

# Fails unless the user's files are there, unchanged.
expect_user_files()
{
    local file
    for file in "${user_files[@]}"; do
        [ "$(cat "$root/$file" 2>/dev/null)" = "<kept $file/>" ] || fail "$step: the user's /$file was changed or removed"
    done
}

# Fails unless the root holds exactly what it held before the first step.
expect_nothing_left()
{
    local after
    after="$(snapshot)"
    if [ "$after" != "$before" ]; then
        diff <(echo "$before") <(echo "$after") || true
        fail "$step: files or folders were left behind (> left over, < gone)"
    fi
}

#==============================================================================
# Each run, step by step. Each package is removed, then purged, on its own: the other stays.

step="install both"
new_root
dpkg_root install --install "$remote_deb" "$tools_deb"
expect_installed zvk-remote "$version" "$remote_deb"
expect_installed zvk-tools "$version" "$tools_deb"
for file in usr/bin/zvk-remote usr/bin/zvk-devsim usr/bin/zvk-fwimage "usr/share/applications/$app_id.desktop" \
            "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
            usr/share/man/man1/zvk-remote.1.gz usr/share/doc/zvk-tools/changelog.Debian.gz; do
    [ -e "$root/$file" ] || fail "$step: /$file missing"
done
expect_user_files

step="remove zvk-remote"
dpkg_root remove-remote --remove zvk-remote
expect_gone zvk-remote "$remote_deb"
expect_installed zvk-tools "$version" "$tools_deb"
expect_user_files
step="purge zvk-remote"
dpkg_root purge-remote --purge zvk-remote
[ -z "$(status_of zvk-remote)" ] || [ "$(status_of zvk-remote)" = "unknown ok not-installed" ] \
    || fail "$step: dpkg still knows zvk-remote as \"$(status_of zvk-remote)\""
expect_user_files
step="remove zvk-tools"
dpkg_root remove-tools --remove zvk-tools
expect_gone zvk-tools "$tools_deb"
step="purge zvk-tools"
dpkg_root purge-tools --purge zvk-tools
expect_user_files
expect_nothing_left
echo "installed, removed and purged each package"

step="the desktop program alone"
new_root
dpkg_root install-remote --install "$remote_deb"
expect_installed zvk-remote "$version" "$remote_deb"
[ -e "$root/usr/bin/zvk-devsim" ] && fail "$step: zvk-remote brought the simulator"
[ -z "$(status_of zvk-tools)" ] || fail "$step: zvk-remote brought zvk-tools"
dpkg_root purge-remote --purge zvk-remote
expect_user_files
expect_nothing_left
echo "installed and purged zvk-remote alone"

step="upgrade from $older_version"
new_root
dpkg_root install-older --install "$work/zvk-remote_older.deb" "$work/zvk-tools_older.deb"
expect_installed zvk-remote "$older_version" "$work/zvk-remote_older.deb"
dpkg_root upgrade --install "$remote_deb" "$tools_deb"
expect_installed zvk-remote "$version" "$remote_deb"
expect_installed zvk-tools "$version" "$tools_deb"
expect_user_files
dpkg_root purge --purge zvk-remote zvk-tools
expect_user_files
expect_nothing_left
echo "upgraded both from $older_version, then purged"

step="upgrade from the first packaging, 0.0.1"
new_root
dpkg_root install-first --install "$work/zvk-remote_first.deb"
expect_installed zvk-remote 0.0.1 "$work/zvk-remote_first.deb"
# zvk-tools first, as apt may unpack it (and with apt's --auto-deconfigure, as zvk-tools breaks
# the old zvk-remote): it takes the simulator over while the old zvk-remote still holds it.
dpkg_root upgrade --auto-deconfigure --install "$tools_deb" "$remote_deb"
expect_installed zvk-remote "$version" "$remote_deb"
expect_installed zvk-tools "$version" "$tools_deb"
grep -qx "/usr/bin/zvk-devsim" <<< "$(dpkg --root="$root" --listfiles zvk-remote)" \
    && fail "$step: dpkg still counts /usr/bin/zvk-devsim as zvk-remote's"
expect_user_files
# The simulator now belongs to zvk-tools: removing the desktop program leaves it.
dpkg_root remove-remote --remove zvk-remote
[ -x "$root/usr/bin/zvk-devsim" ] || fail "$step: removing zvk-remote took zvk-tools' simulator"
dpkg_root purge --purge zvk-remote zvk-tools
expect_user_files
expect_nothing_left
echo "upgraded from 0.0.1, where zvk-remote held the simulator, then purged"

step="the plant service"
new_root
dpkg_root install-agent --install "$agent_deb"
expect_installed zvk-agent "$version" "$agent_deb"
for file in usr/sbin/zvk-agent lib/systemd/system/zvk-agent.service usr/share/zvk-agent/zvk-agent.rules.yml \
            usr/share/man/man8/zvk-agent.8.gz usr/share/doc/zvk-agent/copyright; do
    [ -e "$root/$file" ] || fail "$step: /$file missing"
done
# Installed, not enabled: nothing links the unit into a target.
[ -z "$(find "$root/etc" -name 'zvk-agent*' 2>/dev/null)" ] || fail "$step: the service was enabled"
# What the service keeps, as systemd's DynamicUser lays it out.
mkdir -p "$root/var/lib/private/zvk-agent/ZVK Remote"
echo "<Devices/>" > "$root/var/lib/private/zvk-agent/ZVK Remote/ZVKRemote.xml"
ln -s private/zvk-agent "$root/var/lib/zvk-agent"
dpkg_root remove-agent --remove zvk-agent
expect_gone zvk-agent "$agent_deb"
[ -f "$root/var/lib/private/zvk-agent/ZVK Remote/ZVKRemote.xml" ] || fail "$step: removing (not purging) took the service's state"
dpkg_root purge-agent --purge zvk-agent
[ -e "$root/var/lib/zvk-agent" ] || [ -L "$root/var/lib/zvk-agent" ] && fail "$step: purging left /var/lib/zvk-agent"
[ -e "$root/var/lib/private/zvk-agent" ] && fail "$step: purging left the service's state"
rmdir "$root/var/lib/private"
expect_user_files
expect_nothing_left
echo "installed, removed and purged zvk-agent; the purge took its state"

echo PASS
