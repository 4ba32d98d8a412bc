# Shared by the demo and test scripts: install what is missing, configure and build.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="${MORVANE_BUILD_DIR:-$repo_root/build}"

install_missing_packages() {
    local missing=()
    while read -r package; do
        [ -n "$package" ] || continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done < "$repo_root/scripts/packages.txt"

    if [ "${#missing[@]}" -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# The HRTF data sets embed from resources/sofa, which the project carries.
configure() {
    cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}

# Parallel jobs for the build and the tests; MORVANE_JOBS lowers it on a machine shared with other work.
jobs="${MORVANE_JOBS:-$(nproc)}"

build() {
    cmake --build "$build_dir" --parallel "$jobs" "$@"
}

export CCACHE_BASEDIR="$repo_root"
