#!/usr/bin/env bash
# Checks the include boundaries of the tree; fails, naming file and line, on any include that crosses
# one. The rules:
#   - platform/, http_server/, cipher/, operations_fichiers/, tray/, launcher/ and the two control
#     libraries never include app/ (nothing below the application reaches up into it);
#   - platform/ includes only platform/, each area itself and the areas below it (its link line):
#       runtime    runtime (at the bottom, Qt Core alone)
#       drawing    drawing
#       every other area (net, store, settings, shell, lan, tray, hosting, richtext, widgets)
#                  itself and runtime
#   - http_server/ includes only platform/ and itself; cipher/ likewise;
#   - inside app/, a room includes only the rooms below it:
#       core       core
#       store      store, core
#       messaging  messaging, store, core
#       ui         ui, core
#       station    station, messaging, store, core
#       windows    every room and platform/; not http_server/, tray/, cipher/ nor
#                  operations_fichiers/: the windows ask the station, the settings and the store;
#                  nor platform/store/recordset.h and database.h: the rows come through the store's
#                  typed tables (app/store/message_tables.h)
#   - no Qt Widgets header in http_server/, cipher/, operations_fichiers/, platform/runtime, net,
#     store, settings, shell and lan, nor in app/core, app/store, app/messaging and app/station.
# Tests, benchmarks, fuzz drivers and tools may include anything. With --staged (the pre-commit hook),
# checks only the C++ files staged for the next commit, as they are staged.
set -euo pipefail
cd "$(dirname "$0")/.."

qt_widgets_dir=$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' 2>/dev/null | head -n 1)
if [ -z "$qt_widgets_dir" ]; then
    echo "check-includes: Qt 6 Widgets headers not found (run scripts/setup.sh)"
    exit 1
fi
declare -A widgets_header
for h in "$qt_widgets_dir"/*; do widgets_header[$(basename "$h")]=1; done

# The folders whose code must not see Qt Widgets.
no_widgets='^(http_server|cipher|operations_fichiers|platform/(runtime|net|store|settings|shell|lan)|app/(core|store|messaging|station))/'

# The platform areas below each area, besides itself (an area not named here: runtime).
declare -A platform_below=([runtime]='' [drawing]='')

allowed_project_includes() { # <file> -> regex of the project folders it may include
    case "$1" in
        platform/*)
            local area=${1#platform/}
            area=${area%%/*}
            local below=${platform_below[$area]-runtime}
            echo "^platform/(${area}${below:+|$below})/"
            ;;
        http_server/*) echo '^(platform|http_server)/' ;;
        cipher/*) echo '^(platform|cipher)/' ;;
        operations_fichiers/*) echo '^(platform|operations_fichiers)/' ;;
        tray/*) echo '^(platform|tray)/' ;;
        frame_control/*) echo '^(platform|frame_control)/' ;;
        button_control/*) echo '^(platform|button_control)/' ;;
        launcher/*) echo '^(platform|operations_fichiers|launcher)/' ;;
        app/core/*) echo '^(platform|http_server|cipher|operations_fichiers|tray|app/core)/' ;;
        app/store/*) echo '^(platform|http_server|cipher|operations_fichiers|tray|app/(store|core))/' ;;
        app/messaging/*) echo '^(platform|http_server|cipher|operations_fichiers|tray|app/(messaging|store|core))/' ;;
        app/ui/*) echo '^(platform|http_server|cipher|operations_fichiers|tray|app/(ui|core))/' ;;
        app/station/*) echo '^(platform|http_server|cipher|operations_fichiers|tray|app/(station|messaging|store|core))/' ;;
        app/windows/*) echo '^(platform|app)/' ;;
        *) echo '.' ;;
    esac
}

# The project headers a file may not include although their folder is allowed (empty: none).
forbidden_project_includes() { # <file> -> regex
    case "$1" in
        app/windows/*) echo '^platform/store/(recordset|database)\.h$' ;;
        *) echo '' ;;
    esac
}

# The files to check, and the include lines of one of them: the tree's, or the staged ones.
staged=0
[ "${1:-}" = "--staged" ] && staged=1
files() {
    if [ "$staged" -eq 1 ]; then
        git diff --cached --name-only --diff-filter=ACMR -- '*.cpp' '*.h'
    else
        git ls-files '*.cpp' '*.h'
    fi
}
include_lines() { # <file>
    if [ "$staged" -eq 1 ]; then
        git show ":$1" | grep -n '^[[:space:]]*#[[:space:]]*include' || true
    else
        grep -n '^[[:space:]]*#[[:space:]]*include' "$1" || true
    fi
}

bad=0
while IFS= read -r file; do
    case "$file" in tests/* | bench/* | fuzz/* | tools/*) continue ;; esac
    allowed=$(allowed_project_includes "$file")
    forbidden=$(forbidden_project_includes "$file")
    while IFS=: read -r line text; do
        if [[ "$text" =~ \#include[[:space:]]+\"([^\"]+)\" ]]; then
            inc=${BASH_REMATCH[1]}
            if [[ "$inc" == */* ]] && { ! [[ "$inc" =~ $allowed ]] || { [ -n "$forbidden" ] && [[ "$inc" =~ $forbidden ]]; }; }; then
                echo "$file:$line: includes $inc across a boundary"
                bad=1
            fi
        elif [[ "$text" =~ \#include[[:space:]]+\<(QtWidgets/)?([A-Za-z]+)\> ]]; then
            inc=${BASH_REMATCH[2]}
            if [[ "$file" =~ $no_widgets ]] && [ -n "${widgets_header[$inc]:-}" ]; then
                echo "$file:$line: includes the Qt Widgets header <$inc> in a part that needs no Widgets"
                bad=1
            fi
        fi
    done < <(include_lines "$file")
done < <(files)

if [ "$bad" -ne 0 ]; then
    echo "check-includes: include boundaries crossed (see the rules at the top of scripts/check-includes.sh)"
    exit 1
fi
echo "check-includes: no boundary crossed"
