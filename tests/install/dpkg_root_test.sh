#!/usr/bin/env bash
# Installs the Debian package with dpkg into an empty temporary root, as an administrator
# would on a machine, then purges it: dpkg must list it installed with its files in place,
# and after the purge nothing of it may remain outside dpkg's own database.
# The package's dependencies live on this machine, not in the empty root, hence --force-depends.
# Usage: dpkg_root_test.sh PACKAGE_DIR APP_ID
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }

package_dir="$1"; app_id="$2"

[ "$(id -u)" = 0 ] || fail "needs root for dpkg"
shopt -s nullglob
debs=("$package_dir"/*.deb)
[ "${#debs[@]}" = 1 ] || fail "expected one .deb in $package_dir (the package build test makes it)"
deb="${debs[0]}"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root/tmp"
touch "$admin/status" "$admin/available"

# What the root holds apart from dpkg's database, before and after.
snapshot() { (cd "$root" && find . -path ./var/lib/dpkg -prune -o -print | sort); }
before="$(snapshot)"

dpkg_root() { dpkg --root="$root" --force-depends --log="$root/dpkg.log" "$@"; }

dpkg_root --install "$deb" > "$root/install.log" 2>&1 || { cat "$root/install.log"; fail "dpkg --install failed"; }
status="$(dpkg --root="$root" --status zvk-remote | sed -n 's/^Status: //p')"
[ "$status" = "install ok installed" ] || fail "after installing, dpkg reports \"$status\""

for file in usr/bin/zvk-remote usr/bin/zvk-devsim "usr/share/applications/$app_id.desktop" \
            "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
    [ -e "$root/$file" ] || fail "$file missing after dpkg --install"
done
listed="$(dpkg --root="$root" --listfiles zvk-remote)"
grep -qx "/usr/bin/zvk-remote" <<< "$listed" || fail "dpkg does not list /usr/bin/zvk-remote as the package's"

dpkg_root --purge zvk-remote > "$root/purge.log" 2>&1 || { cat "$root/purge.log"; fail "dpkg --purge failed"; }
status="$(dpkg --root="$root" --status zvk-remote 2>/dev/null | sed -n 's/^Status: //p' || true)"
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "after purging, dpkg reports \"$status\""

after="$(snapshot | grep -v -e '^\./dpkg\.log$' -e '^\./install\.log$' -e '^\./purge\.log$')"
if [ "$after" != "$before" ]; then
    diff <(echo "$before") <(echo "$after") || true
    fail "the purge left files or folders behind (> left over)"
fi
echo PASS
