#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the local service need, only when missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config clang-format clang libclang-rt-14-dev python3
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
    qt6-websockets-dev qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev qt6-qpa-plugins libgl-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-dialogs
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qttest
    qml6-module-qtqml-workerscript qml6-module-qtqml
    qcoro-qt6-dev qtkeychain-qt6-dev libbrotli-dev brotli libsodium-dev zlib1g-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libicu-dev dbus-daemon minisign
    pulseaudio pulseaudio-utils  # the null sound server of tests/support/with-null-audio.sh
    xvfb libxcb1-dev  # bench_startup watches windows map on a private X server
    libx11-dev libxtst-dev  # global shortcuts grab keys on X; their tests press keys on Xvfb
    wabt libtgowt-dev protobuf-compiler libprotobuf-dev
    fonts-noto-color-emoji  # colour glyphs for the reaction pills and the emoji picker
    nodejs npm
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

# Node.js may come from outside Debian's packages; any working node and npm will do.
if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for p in "${missing[@]}"; do
        [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p")
    done
    missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
    echo "[deps] installing: ${missing[*]}"
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
