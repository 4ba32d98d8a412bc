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

# Builds the plug-in and the tests with the given sanitizers (as -fsanitize takes them) in a build
# folder of their own, and runs every test there. A sanitizer's report fails the test it came from.
run_sanitized_tests() {
    local sanitizers=$1
    local build_dir=$2
    local options_dir="$repo_root/tests/sanitizers"

    configure -DMORVANE_BUILD_TESTS=ON -DMORVANE_BUILD_BENCHMARKS=OFF -DMORVANE_SANITIZE="$sanitizers"
    build

    (
        cd "$build_dir"
        export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
        export LSAN_OPTIONS="suppressions=$options_dir/lsan-suppressions.txt:print_suppressions=0"
        export UBSAN_OPTIONS="suppressions=$options_dir/ubsan-suppressions.txt:halt_on_error=1:print_stacktrace=1"
        export TSAN_OPTIONS="suppressions=$options_dir/tsan-suppressions.txt:second_deadlock_stack=1:print_suppressions=0"
        xvfb-run -a ctest --output-on-failure --parallel "$jobs" --timeout 900
    )
}
