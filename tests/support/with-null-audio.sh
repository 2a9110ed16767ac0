#!/usr/bin/env bash
# Runs a command against a private sound server whose only devices are a null sink (the
# speakers) and a source recording whatever is played into it (the microphone). Works as root
# and without a display; the machine's own sound server, if any, is left alone.
# Usage: with-null-audio.sh <command> [arguments...]
set -euo pipefail

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "with-null-audio: pulseaudio and pactl are missing (tools/install-deps.sh installs them)" >&2
    exit 1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/parlino-audio.XXXXXX")
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

cat >"$dir/server.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=parlino_speakers sink_properties=device.description=Speakers
load-module module-remap-source master=parlino_speakers.monitor source_name=parlino_loopback source_properties=device.description=Loopback
set-default-sink parlino_speakers
set-default-source parlino_loopback
EOF
# Clients never start a server of their own, whatever the user's configuration says.
printf 'autospawn = no\n' >"$dir/client.conf"

# HOME and XDG_RUNTIME_DIR keep the server's state (and root's) out of the real ones; -n skips
# the system's default script, so the two devices above are all there is.
XDG_RUNTIME_DIR="$dir" HOME="$dir" PULSE_CLIENTCONFIG="$dir/client.conf" \
    pulseaudio --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --log-level=error --log-target=stderr -n -F "$dir/server.pa" &
server_pid=$!

export PULSE_SERVER="unix:$dir/native"
export PULSE_CLIENTCONFIG="$dir/client.conf"
for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
        break
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "with-null-audio: the sound server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
    echo "with-null-audio: the sound server did not answer" >&2
    exit 1
fi

"$@"
