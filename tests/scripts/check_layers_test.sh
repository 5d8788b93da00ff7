#!/usr/bin/env bash
# scripts/check-layers.sh on throwaway source trees: every tree holds a few includes that are
# allowed (down a layer, the same folder, system, JUCE and generated headers) and at most one
# thing that is not; the check must pass the clean trees and name the one fault in the others.
# Usage: check_layers_test.sh CHECK_LAYERS_SCRIPT
set -uo pipefail

check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Allowed in every tree.
clean_tree()
{
    local dir="$1"
    mkdir -p "$dir"/src/{base,comms,registry,update,service,look,view,editors,app,agent,resources}
    printf '#pragma once\n#include <juce_core/juce_core.h>\n' > "$dir/src/base/JuceCore.h"
    printf '#pragma once\n#include "base/JuceCore.h"\n#include <sys/socket.h>\n' > "$dir/src/comms/Transport.h"
    printf '#include "DeviceTree.h"\n#include "registry/DeviceMap.h"\n#include "comms/Transport.h"\n#include "../base/JuceCore.h"\n' \
        > "$dir/src/registry/DeviceTree.cpp"
    printf '#pragma once\n#include "registry/DeviceTree.h"\n' > "$dir/src/update/Flows.h"
    printf '#pragma once\n#include <juce_gui_basics/juce_gui_basics.h>\n#include "BinaryData.h"\n' \
        > "$dir/src/look/Colours.h"
    printf '// #include "app/Main.h" is what this file must not do\n#include "look/Colours.h"\n' \
        > "$dir/src/view/DeviceView.cpp"
    printf '  #  include "view/DeviceView.h"\n#include "update/Flows.h"\n' > "$dir/src/editors/W9Editor.cpp"
    printf '#include "editors/W9Editor.h"\n#include "comms/Transport.h"\n' > "$dir/src/app/Main.cpp"
    printf '#include "registry/DeviceTree.h"\n#include "update/Flows.h"\n' > "$dir/src/service/Metrics.cpp"
    printf '#include "service/Metrics.h"\n#include "registry/DeviceTree.h"\n' > "$dir/src/agent/AgentMain.cpp"
    printf 'add_library (zvk_resources INTERFACE)\n' > "$dir/src/resources/CMakeLists.txt"
}

# name | file to add (path under the tree) | its content | expected status | a line the check must print
cases=(
    "clean tree|||0|"
    "registry reaches the view|src/registry/Sorting.cpp|#include <vector>\n\n#include \"view/SortTerms.h\"\n|1|src/registry/Sorting.cpp:3: registry includes view/SortTerms.h"
    "comms reaches the registry in angle brackets|src/comms/Codec.h|#pragma once\n#include <registry/JuceCore.h>\n|1|src/comms/Codec.h:2: comms includes registry/JuceCore.h"
    "base reaches comms|src/base/Crc.h|#include \"comms/Frame.h\"\n|1|src/base/Crc.h:1: base includes comms/Frame.h"
    "view reaches the application with spaces after the hash|src/view/Rows.cpp|#  include \"app/Settings.h\"\n|1|src/view/Rows.cpp:1: view includes app/Settings.h"
    "look reaches the editors through a relative path|src/look/Knob.cpp|#include \"../editors/W9Editor.h\"\n|1|src/look/Knob.cpp:1: look includes ../editors/W9Editor.h"
    "update reaches the look in a nested folder|src/update/flows/Menu.cpp|#include \"look/Colours.h\"\n|1|src/update/flows/Menu.cpp:1: update includes look/Colours.h"
    "resources include a layer|src/resources/Art.cpp|#include \"base/JuceCore.h\"\n|1|src/resources/Art.cpp:1: resources includes base/JuceCore.h"
    "a folder with no place in the order|src/plugins/Agent.cpp|#include \"registry/DeviceTree.h\"\n|1|src/plugins: folder not in the layer order (base < comms < registry < update < service < look < view < editors < app, agent; resources is data)"
    "the exporters reach the look|src/service/Page.cpp|#include \"look/Colours.h\"\n|1|src/service/Page.cpp:1: service includes look/Colours.h"
    "the agent reaches the desktop program beside it|src/agent/Options.cpp|#include \"app/CommandLineOptions.h\"\n|1|src/agent/Options.cpp:1: agent includes app/CommandLineOptions.h"
    "the desktop program reaches the agent beside it|src/app/Metrics.cpp|#include \"agent/HeadlessDialogs.h\"\n|1|src/app/Metrics.cpp:1: app includes agent/HeadlessDialogs.h"
    "a source outside the layer folders|src/Main.cpp|#include \"app/Main.h\"\n|1|src/Main.cpp: file outside the layer folders"
)

for c in "${cases[@]}"; do
    IFS='|' read -r name path content expected_status expected_line <<< "$c"
    tree="$work/tree"
    rm -rf "$tree"
    clean_tree "$tree"

    if [ -n "$path" ]; then
        mkdir -p "$(dirname "$tree/$path")"
        printf '%b' "$content" > "$tree/$path"
    fi

    output="$(timeout 60 bash "$check" "$tree" 2>&1)"
    status=$?
    problem_lines="$(grep -c '^src/' <<< "$output")"

    if [ "$status" != "$expected_status" ]; then
        echo "FAIL [$name]: exit status $status, expected $expected_status; output:"
        echo "$output"
        failures=$((failures + 1))
    elif [ -n "$expected_line" ] && { ! grep -qFx -- "$expected_line" <<< "$output" || [ "$problem_lines" != 1 ]; }; then
        echo "FAIL [$name]: expected exactly one problem, the line"
        echo "  $expected_line"
        echo "output:"
        echo "$output"
        failures=$((failures + 1))
    elif [ -z "$expected_line" ] && [ "$problem_lines" != 0 ]; then
        echo "FAIL [$name]: a clean tree reported problems:"
        echo "$output"
        failures=$((failures + 1))
    else
        echo "ok [$name]"
    fi
done

# A tree without src/ is a usage error, not a pass.
output="$(timeout 60 bash "$check" "$work/nothing-here" 2>&1)"
status=$?
if [ "$status" = 0 ]; then
    echo "FAIL [no src folder]: passed; output: $output"
    failures=$((failures + 1))
else
    echo "ok [no src folder]"
fi

[ "$failures" = 0 ]
