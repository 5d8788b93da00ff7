#!/usr/bin/env bash
# Every program in the packages has a manual page (section 1, or 8 for one in sbin), which man
# formats without a warning and whose OPTIONS are exactly the options the program's --help
# lists. The programs answer --help with status 0 and an unknown option with status 2;
# zvk-remote tells its version, the package's, without opening a window.
# Usage: manual_pages_test.sh PACKAGE_DIR
set -euo pipefail
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; failed=1; }

package_dir="$1"
failed=0
for tool in man col dpkg-deb; do
    command -v "$tool" > /dev/null || { echo "FAIL: needs $tool"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for package in "${packages[@]}"; do
    deb="$(package_file "$package_dir" "$package")" || exit 1
    dpkg-deb -x "$deb" "$work/root"
done
version="$(dpkg-deb -f "$(package_file "$package_dir" zvk-remote)" Version)"

# The option names (words starting with "-") of an option list: lines that start, indented by
# at most $1 blanks, with an option, and the options that follow it after ", ".
options_of()
{
    sed -n -E "s/^ {1,$1}(-[-a-zA-Z0-9]+(, -[-a-zA-Z0-9]+)*).*/\1/p" | sed 's/, /\n/g' | sort -u
}

programs=0
shopt -s nullglob
for program in "$work/root/usr/bin/"* "$work/root/usr/sbin/"*; do
    name="$(basename "$program")"
    programs=$((programs + 1))
    section=1
    [ "$(basename "$(dirname "$program")")" = sbin ] && section=8
    page="$work/root/usr/share/man/man$section/$name.$section.gz"
    [ -f "$page" ] || { fail "$name has no manual page in section $section"; continue; }

    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 > /dev/null)"
    [ -z "$warnings" ] || fail "man warns about $name's page: $warnings"

    # In the formatted page, the OPTIONS section: options stand at the section's indent (7).
    from_page="$(MANWIDTH=200 man -l "$page" 2> /dev/null | col -b \
                 | sed -n '/^OPTIONS$/,/^[A-Z]/p' | options_of 7)"

    status=0
    help="$(env -u DISPLAY "$program" --help 2>&1)" || status=$?
    [ "$status" = 0 ] || fail "$name --help ends with status $status"
    from_help="$(options_of 4 <<< "$help")"

    echo "$name: $(echo $from_help)"
    [ -n "$from_help" ] || fail "$name --help lists no option"
    if [ "$from_page" != "$from_help" ]; then
        diff <(echo "$from_help") <(echo "$from_page") || true
        fail "$name: the manual page's options differ from --help's (< --help, > page)"
    fi

    status=0
    env -u DISPLAY "$program" --no-such-option > "$work/out" 2>&1 || status=$?
    [ "$status" = 2 ] || fail "$name --no-such-option ends with status $status, not 2"
    grep -q -- "--no-such-option" "$work/out" || fail "$name does not say which option it does not know"
done
[ "$programs" -ge 3 ] || fail "expected the three programs, found $programs"

answer="$(env -u DISPLAY "$work/root/usr/bin/zvk-remote" --version 2>&1)" || fail "zvk-remote --version failed: $answer"
[ "$answer" = "zvk-remote ${version%-*}" ] || fail "zvk-remote --version says \"$answer\", the package is $version"

[ "$failed" = 0 ] || exit 1
echo PASS
