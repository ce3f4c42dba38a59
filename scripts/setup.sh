#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, and only those:
#
#   scripts/setup.sh run          building the program folder and running it (scripts/run.sh)
#   scripts/setup.sh test         run's, and what the tests, the checks and the fuzz drivers need
#                                 (scripts/test.sh)
#   scripts/setup.sh package      run's, and what making and checking the Debian package needs
#                                 (scripts/package.sh)
#   scripts/setup.sh bench        test's, and nginx, the HTTP benchmark's comparison (run by hand)
#   scripts/setup.sh clean-root   what scripts/clean-root-check.sh needs on the machine it runs on
#
# Idempotent: when everything is there it only asks dpkg and returns. Needs root, or sudo for a user
# (and then asks for the user's password); everything comes from the system's apt sources, without
# the packages they merely recommend.
#
# Nothing installed here is left running or enabled as a service: while apt installs, a policy-rc.d
# refuses every start (unless the administrator has one of their own), and afterwards the systemd
# units that the packages installed now enabled (nginx's web server on port 80, for one) are disabled
# and stopped. What the tests and benchmarks need of them they start themselves, from the binaries,
# with configurations of their own.
set -euo pipefail

purpose=${1:-}

# Building and running: the compiler and the libraries the program links; xdg-open opens documents.
run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libqt6sql6-sqlite libgl-dev libxcb1-dev
    libsqlite3-dev libcurl4-openssl-dev libsmbclient-dev
    xdg-utils
)
# The package (scripts/package.sh, and tests/install, which makes it from the tests' build): CPack's
# dependency scan runs `file`; lintian and appstreamcli check the package and its metadata.
package_packages=(dpkg-dev file desktop-file-utils lintian appstream)
test_packages=(
    # The checks (format, include boundaries read what git knows) and the fuzz drivers (clang's libFuzzer).
    git clang clang-format libclang-rt-14-dev
    googletest libgtest-dev libgmock-dev
    # Two stations in network namespaces; the FTP server of the update and LAN tests.
    iproute2 python3-pyftpdlib
    # The desktop scenarios: an X server (with Mesa's GLX), a window manager, a tray host, input,
    # screenshots, the clipboard; the GNOME scenarios' shell, its tray extension and its session bus.
    xvfb libgl1-mesa-dri libglx-mesa0 openbox trayer xdotool x11-utils imagemagick xclip
    gnome-shell mutter gnome-shell-extension-appindicator gjs dbus-x11 qt6-wayland xwayland
    # The top-most scenarios' other window managers: Xfce's, and KDE's with its default decoration.
    xfwm4 kwin-x11 kwin-style-breeze
    # A private session bus for the desktop portal test.
    dbus-daemon
    "${package_packages[@]}"
)
# The HTTP benchmark's comparison server: run from its binary with the benchmark's configuration.
bench_packages=(nginx-light)
# The check on clean Debian roots: debootstrap fetches with wget.
clean_root_packages=(debootstrap wget git util-linux tar)

case "$purpose" in
    run) packages=("${run_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
    bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    clean-root) packages=("${clean_root_packages[@]}") ;;
    *)
        echo "usage: scripts/setup.sh run|test|package|bench|clean-root"
        exit 2
        ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "setup: installing packages needs root: run this as root, or install sudo and let your user use it"
        exit 1
    fi
    SUDO="sudo"
fi

echo "setup ($purpose): installing ${missing[*]}"
# Every package installed now, the ones pulled in included: the ones whose services are disabled below.
before=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 == "ii" { print $2 }' | sort)

policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
    # 101: "action forbidden by policy"; invoke-rc.d and deb-systemd-invoke then start nothing.
    printf '#!/bin/sh\n# Written by Vellumo scripts/setup.sh while it installs; removed when it ends.\nexit 101\n' |
        $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    own_policy=1
fi
remove_policy() { if [ "$own_policy" = 1 ]; then $SUDO rm -f "$policy"; fi; }
trap remove_policy EXIT

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
remove_policy
own_policy=0

# disable_unit <unit>: disables a unit if it is enabled; fails if it was not.
disable_unit() {
    if command -v systemctl >/dev/null; then
        [ "$(systemctl is-enabled "$1" 2>/dev/null)" = enabled ] || return 1
        $SUDO systemctl disable --quiet "$1" 2>/dev/null || true
    else
        # No systemd (yet) in a minimal system: a unit is enabled by its links alone, which the
        # packages make all the same, and which a later systemd would follow.
        local links
        links=$(find /etc/systemd/system \( -path "*.wants/$1" -o -path "*.requires/$1" \) 2>/dev/null)
        [ -n "$links" ] || return 1
        while IFS= read -r link; do $SUDO rm -f "$link"; done <<<"$links"
    fi
}

# The units the new packages enabled: disabled, and stopped in case something started them anyway.
after=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 == "ii" { print $2 }' | sort)
disabled=()
while IFS= read -r pkg; do
    while IFS= read -r unit_file; do
        unit=$(basename "$unit_file")
        case "$unit" in *@.*) continue ;; esac # templates are enabled per instance, not here
        if disable_unit "$unit"; then
            disabled+=("$unit")
        fi
        if [ -d /run/systemd/system ] && systemctl is-active --quiet "$unit" 2>/dev/null; then
            $SUDO systemctl stop "$unit" || true
        fi
    done < <(dpkg -L "$pkg" 2>/dev/null | grep -E '^(/usr)?/lib/systemd/system/[^/]+\.(service|socket|timer|path)$' || true)
done < <(comm -13 <(echo "$before") <(echo "$after"))
if [ ${#disabled[@]} -ne 0 ]; then
    echo "setup: left disabled and stopped (the packages enabled them): ${disabled[*]}"
fi
