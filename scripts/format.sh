#!/usr/bin/env bash
# Formats every C++ file git knows of with the .clang-format at the root; with --check, changes
# nothing and fails, naming the files, when any of them is not formatted; with --check --staged (the
# pre-commit hook), checks only the C++ files staged for the next commit, as they are staged.
# `cmake --build build --target format` runs the first form.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${2:-}" = "--staged" ]; then
    mapfile -t files < <(git diff --cached --name-only --diff-filter=ACMR -- '*.cpp' '*.h')
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if [ "${1:-}" = "--check" ]; then
    bad=()
    for f in "${files[@]}"; do
        if [ "${2:-}" = "--staged" ]; then
            git show ":$f" | clang-format --dry-run -Werror --assume-filename="$f" >/dev/null 2>&1 || bad+=("$f")
        else
            clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
        fi
    done
    if [ ${#bad[@]} -ne 0 ]; then
        echo "format: ${#bad[@]} file(s) not formatted (run scripts/format.sh):"
        printf '  %s\n' "${bad[@]}"
        exit 1
    fi
    echo "format: ${#files[@]} files formatted"
else
    clang-format -i "${files[@]}"
fi
