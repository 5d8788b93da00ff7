# Sourced by the install tests: finds the packages that build_package.sh made.

# The packages, by name, that the build makes (see packaging/CMakeLists.txt).
packages=(zvk-remote zvk-tools zvk-agent)

# Prints the path of package $2's .deb in folder $1; fails unless there is exactly one.
package_file()
{
    local debs
    shopt -s nullglob
    debs=("$1/$2"_*.deb)
    shopt -u nullglob
    if [ "${#debs[@]}" != 1 ]; then
        echo "FAIL: expected one $2_*.deb in $1 (the package build test makes it), found ${#debs[@]}" >&2
        return 1
    fi
    echo "${debs[0]}"
}
