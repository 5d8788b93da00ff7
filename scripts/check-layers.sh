#!/usr/bin/env bash
# Fails when a source under src/ includes a header from a higher layer, or when src/ holds a
# folder that has no place in the layer order. Layers, lowest first:
#
#   base < comms < registry < update < service < look < view < editors < app, agent
#
# A layer may include its own headers and those of any layer below it; a lower layer that needs
# to tell a higher one something defines a listener interface of its own instead. app (the
# desktop program) and agent (the plant service) are two programs side by side at the top:
# neither includes the other. resources is
# data (the generated BinaryData.h): it sits below every layer, so all may use it and it
# includes none.
#
# Prints one line per offending include, "FILE:LINE: LAYER includes HIGHER/HEADER", and exits 1;
# prints a one-line summary and exits 0 when every include points down or sideways.
# Usage: check-layers.sh [SOURCE_ROOT]   (the checkout holding src/; default: this checkout)
set -euo pipefail

root="${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
cd "$root"

if [ ! -d src ]; then
    echo "check-layers: no src/ folder in $(pwd)" >&2
    exit 2
fi

layers=(resources base comms registry update service look view editors app)
declare -A rank
for i in "${!layers[@]}"; do
    rank[${layers[$i]}]=$i
done
rank[agent]=${rank[app]}

order="base < comms < registry < update < service < look < view < editors < app, agent"
problems=0

# Every folder and file directly under src/ must belong to a layer, so a new folder has to be
# given its place in the order above before anything in it is built.
for entry in src/*; do
    name="${entry#src/}"

    if [ -d "$entry" ]; then
        if [ -z "${rank[$name]+set}" ]; then
            echo "$entry: folder not in the layer order ($order; resources is data)"
            problems=$((problems + 1))
        fi
    elif [ -f "$entry" ]; then
        echo "$entry: file outside the layer folders"
        problems=$((problems + 1))
    fi
done

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
includes=0
files=0

while IFS= read -r -d '' file; do
    files=$((files + 1))
    relative="${file#src/}"
    from="${relative%%/*}"

    # Files outside a layer folder were reported above.
    [ "$from" = "$relative" ] && continue
    [ -z "${rank[$from]+set}" ] && continue

    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        [[ "$line" =~ $include_pattern ]] || continue
        header="${BASH_REMATCH[1]}"
        includes=$((includes + 1))

        # The layer folder the include names; system and JUCE headers and headers of the same
        # folder name none. A path relative to the including file is resolved first.
        path="$header"
        if [[ "$path" == ./* || "$path" == ../* ]]; then
            path="$(realpath -m --relative-to=src "${file%/*}/$path")"
        fi
        to="${path%%/*}"
        [ "$to" = "$path" ] && continue
        [ -z "${rank[$to]+set}" ] && continue

        if [ "${rank[$to]}" -gt "${rank[$from]}" ] || { [ "${rank[$to]}" = "${rank[$from]}" ] && [ "$to" != "$from" ]; }; then
            echo "$file:$number: $from includes $header"
            problems=$((problems + 1))
        fi
    done < "$file"
done < <(find src -mindepth 2 -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \
                                          -o -name '*.mm' -o -name '*.inc' -o -name '*.ipp' \) -print0 | sort -z)

if [ "$problems" -gt 0 ]; then
    echo "layers: $problems problem(s); the order is $order" >&2
    exit 1
fi

echo "layers: $includes includes in $files files follow $order"
