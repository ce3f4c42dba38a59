#!/usr/bin/env bash
# Builds Vellumo's program folder (build/Vellumo/) and starts it from there. Installs what building and
# running need first (scripts/setup.sh run), nothing more. Only what the program folder needs is built:
# no tests, no benchmarks. build/ is this script's alone and always configured the same way, warnings
# shown and not errors (scripts/test.sh builds in build-test/, with -Werror), so a second run rebuilds
# nothing and a developer's -Werror never reaches a user's build.
# Without a display the program itself says so and runs on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMO_WERROR=OFF -DVELLUMO_TESTS=OFF \
    -DVELLUMO_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target program
exec build/Vellumo/vellumo "$@"
