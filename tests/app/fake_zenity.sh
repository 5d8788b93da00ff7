#!/usr/bin/env bash
# Stands in for the desktop's zenity file chooser in tests (the program starts "zenity" from
# PATH). It writes how it was asked and which files of its folder its filter lets through,
# matched as GTK 3 matches a filter's patterns (shell patterns, case-sensitive), into
# $ZVK_FAKE_CHOOSER_RECORD/<pid>.txt; then, after $ZVK_FAKE_CHOOSER_DELAY seconds, answers
# with $ZVK_FAKE_CHOOSER_ANSWER, or cancels (exit 1) when that is empty.
set -u
record="${ZVK_FAKE_CHOOSER_RECORD:?}/$$.txt"
patterns=("*")

for arg in "$@"; do
    case "$arg" in
        --file-filter=*) read -r -a patterns <<< "${arg#--file-filter=}" ;;
    esac
done

{
    printf 'arg %s\n' "$@"
    for name in * .*; do
        [ -f "$name" ] || continue
        for pattern in "${patterns[@]}"; do
            # shellcheck disable=SC2053  # the pattern is meant to match as a pattern
            if [[ "$name" == $pattern ]]; then
                printf 'listed %s\n' "$name"
                break
            fi
        done
    done
} > "$record.part"
mv "$record.part" "$record"

sleep "${ZVK_FAKE_CHOOSER_DELAY:-0}"

if [ -n "${ZVK_FAKE_CHOOSER_ANSWER:-}" ]; then
    printf '%s\n' "$ZVK_FAKE_CHOOSER_ANSWER"
    exit 0
fi

exit 1
