#!/usr/bin/env bash
# Runs lintian, Debian's package checker, on each package: no error and no warning may be
# found. The tags a package overrides (packaging/debian/PACKAGE.lintian-overrides, for what
# cannot apply to a package made by CPack) must each come with a reason on the line above, and
# every override must still be needed.
# Usage: lintian_test.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; failed=1; }

package_dir="$1"; source_dir="$2"
failed=0
command -v lintian > /dev/null || { echo "FAIL: needs lintian"; exit 1; }

debs=()
for package in "${packages[@]}"; do
    debs+=("$(package_file "$package_dir" "$package")") || exit 1

    overrides="$source_dir/packaging/debian/$package.lintian-overrides"
    [ -f "$overrides" ] || continue
    previous=""
    while IFS= read -r line; do
        case "$line" in
            "#"*|"") ;;
            *) [[ "$previous" == "#"* ]] || fail "$package: the override \"$line\" has no reason on the line above" ;;
        esac
        previous="$line"
    done < "$overrides"
done

# All packages in one run, as an unprivileged user where there is one (lintian unpacks what it
# reads, and advises against root). Information tags are shown, not counted; an override that
# is no longer needed is reported as information too.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/lintian.log"
as_user=()
if [ "$(id -u)" = 0 ] && id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home")
    # Copies it can read wherever the build tree is.
    mkdir -p "$work/debs" "$work/home"
    cp "${debs[@]}" "$work/debs/"
    debs=("$work"/debs/*.deb)
    chmod 755 "$work" "$work/debs"
    chmod 644 "${debs[@]}"
    chown nobody "$work/home"
fi
start=$SECONDS
status=0
"${as_user[@]}" lintian --display-level ">=info" --fail-on error,warning --tag-display-limit 0 "${debs[@]}" > "$log" 2>&1 \
    || status=$?
echo "lintian on ${packages[*]} ($((SECONDS - start)) s):"
sed 's/^/    /' "$log"
[ "$status" = 0 ] || fail "lintian finds errors or warnings"
grep -q "unused-override" "$log" && fail "an override is for a tag lintian no longer finds"

[ "$failed" = 0 ] || exit 1
echo PASS
