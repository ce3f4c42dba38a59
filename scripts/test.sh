#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (Release), the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz drivers for a bounded time, and, with
# VELLUMO_PACKAGE_CHECK=1, the Debian package as scripts/package.sh makes it (checked by lintian).
# Installs what is missing first (scripts/setup.sh test). Every build here treats warnings as errors
# (VELLUMO_WERROR), so that the tree stays free of them; a user's build only shows them.
# Each build has a folder of its own, configured one way only, so that nothing in it is ever rebuilt
# for a changed option: build-test/ (Release, tests and benchmarks), build-asan/, build-fuzz/.
# build/ is scripts/run.sh's, without -Werror, and is left alone.
# The tests include the desktop scenarios (tests/desktop, label "desktop"): the real program from
# build-test/Vellumo/ on an X server of each scenario's own; the sanitized build runs their short ones
# (ShortDesktop.*).
# The summary counts skipped tests apart. With CI=true a skipped test labelled "desktop" or "install"
# fails the run: on the CI machine everything they need is installed and they must run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh test

# The habits a command checks come first: they take seconds.
echo "== format and include boundaries (at ${SECONDS} s)"
bash scripts/format.sh --check
bash scripts/check-includes.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
fuzz_seconds=${VELLUMO_FUZZ_SECONDS:-60}
summary=()

# The tests that must run on the CI machine: a skip there means a missing tool or right, not a choice.
must_run_labels='^(desktop|install)$'

retried=()
retry_desktop() { # <build dir>: true when every failed test is a desktop scenario that passes again
    local desktop name
    retried=()
    desktop=$(ctest --test-dir "$1" -N -L '^desktop$' | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p')
    while IFS= read -r name; do
        [ -n "$name" ] || continue
        grep -qxF -- "$name" <<<"$desktop" || return 1
        retried+=("$name")
    done < <(sed -E 's/^[0-9]+://' "$1/Testing/Temporary/LastTestsFailed.log")
    [ ${#retried[@]} -gt 0 ] || return 1
    echo "== desktop scenarios that failed, once more: ${retried[*]}"
    ctest --test-dir "$1" --rerun-failed --output-on-failure --timeout 300
}

run_ctest() { # <build dir> <name in the summary>
    local log line total failed passed not_run must_run skipped_here=()
    log=$(mktemp)
    if ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300 2>&1 | tee "$log"; then :; fi
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -z "$line" ]; then
        rm -f "$log"
        echo "$2: ctest printed no summary"
        summary+=("$2: ctest printed no summary")
        return 1
    fi
    failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    # ctest counts a skipped test among the passed ones and lists it apart (a disabled one it counts
    # nowhere, and lists too).
    not_run=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" |
        sed -nE 's/^[[:space:]]+[0-9]+ - (.+) \(Skipped\)$/\1/p')
    rm -f "$log"
    local skipped=0
    [ -z "$not_run" ] || skipped=$(wc -l <<<"$not_run")
    # A desktop scenario drives a real desktop on a loaded machine: one that fails is run once more,
    # alone, so that a flake never stops the run. Only when every failure is such a scenario; each
    # second try is named in the summary.
    if [ "$failed" -gt 0 ] && retry_desktop "$1"; then
        summary+=("$2: passed on a second try: ${retried[*]}")
        failed=0
    fi
    passed=$((total - failed - skipped))
    summary+=("$2: $passed passed, $failed failed, $skipped skipped")
    if [ "${CI:-}" = true ] && [ -n "$not_run" ]; then
        must_run=$(ctest --test-dir "$1" -N -L "$must_run_labels" | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p')
        while IFS= read -r t; do
            grep -qxF -- "$t" <<<"$must_run" && skipped_here+=("$t")
        done <<<"$not_run"
        if [ ${#skipped_here[@]} -ne 0 ]; then
            echo "$2: these tests must run on CI and skipped (their reasons: $1/Testing/Temporary/LastTest.log):"
            printf '  %s\n' "${skipped_here[@]}"
            summary+=("$2: ${#skipped_here[@]} desktop or install test(s) skipped on CI")
            return 1
        fi
    fi
    [ "$failed" -eq 0 ]
}

echo "== build (Release) (at ${SECONDS} s)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMO_WERROR=ON -DVELLUMO_TESTS=ON \
    -DVELLUMO_BENCH=ON >/dev/null
cmake --build build-test -j "$jobs"
echo "== tests (at ${SECONDS} s)"
stop() { printf '%s\n' "${summary[@]}"; exit 1; }
run_ctest build-test tests || stop

# The sanitizer options are in force for the build too: it runs the tests to list them. The desktop
# scenarios start the program with strict_string_checks=0 instead (see tests/desktop/station.h: the X
# keyboard library trips it when the program connects to the display).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
# use_tls=0: the sanitizer runtime of this compiler misreads the dynamic TLS of the many libraries
# the network neighbourhood pulls in, and its leak check crashes scanning it.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "== build (AddressSanitizer, UndefinedBehaviorSanitizer) (at ${SECONDS} s)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMO_SANITIZE=ON -DVELLUMO_WERROR=ON \
    -DVELLUMO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers (at ${SECONDS} s)"
run_ctest build-asan "sanitized tests" || stop

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
    echo "== fuzz drivers, ${fuzz_seconds} s in all (at ${SECONDS} s)"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELLUMO_FUZZ=ON -DVELLUMO_WERROR=ON -DVELLUMO_TESTS=OFF -DVELLUMO_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_drivers
    drivers=(build-fuzz/fuzz/*_fuzz)
    per=$((fuzz_seconds / ${#drivers[@]}))
    [ "$per" -ge 5 ] || per=5
    fuzz_ok=0
    fuzz_bad=0
    for d in "${drivers[@]}"; do
        name=$(basename "$d")
        corpus=$(mktemp -d)
        seeds="fuzz/corpus/${name%_fuzz}"
        [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
        if "$d" -max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
            >"build-fuzz/$name.log" 2>&1; then
            fuzz_ok=$((fuzz_ok + 1))
            echo "$name: ran $per s, no crash, no leak, no hang"
        else
            fuzz_bad=$((fuzz_bad + 1))
            echo "$name: FAILED"
            tail -n 60 "build-fuzz/$name.log"
        fi
        rm -rf "$corpus"
    done
    summary+=("fuzz: $fuzz_ok passed, $fuzz_bad failed")
    [ "$fuzz_bad" -eq 0 ] || stop
fi

# The package as a user or a packager makes it: the distribution's flags, stripped, lintian-clean.
# A second build of the program, so only on request (VELLUMO_PACKAGE_CHECK=1): the tests above already
# make the package from the Release build and run lintian on it, and the whole run stays short.
if [ "${VELLUMO_PACKAGE_CHECK:-0}" = 1 ]; then
    echo "== package (dpkg-buildflags, lintian) (at ${SECONDS} s)"
    if VELLUMO_WERROR=ON bash scripts/package.sh; then
        summary+=("package: made, lintian without errors or warnings")
    else
        summary+=("package: FAILED")
        stop
    fi
fi

printf '%s\n' "${summary[@]}" "all in ${SECONDS} s"
