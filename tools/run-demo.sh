#!/usr/bin/env bash
# Starts the local service with demo data beside the client and opens the client against it.
set -euo pipefail
build=${1:-build/dev}
port=${2:-5080}
service="$build/localservice/parlino-localservice"
pid=""
if [[ -x "$service" ]]; then
    "$service" --port "$port" --seed demo &
    pid=$!
    trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true' EXIT
    sleep 0.5
else
    echo "[run] the local service is not built yet; starting the client alone"
fi
"$build/src/app/parlino"
