#!/usr/bin/env bash
# The service bench at rest and at a radio's arrival: CPU p25update-cli --bench uses over a while with N
# positions and no radio to update (half of them a device with its radio switched off, which the
# bench keeps probing, half no device at all), then how long after a radio is connected its update starts.
#   bench/bench-idle.sh BUILD [N] [SECONDS]
set -euo pipefail
build=${1:?build folder}
n=${2:-8}
seconds=${3:-60}
work=$(mktemp -d "${TMPDIR:-/tmp}/p25bench-XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/xdg" P25UPDATE_HISTORY="$work/history.jsonl"

radio() {  # I: a radio on position I
  "$build/sim/p25radio-sim" --link "$work/pos$1" --serial $((5000 + $1)) --esn "$(printf '%08X' "$1")" \
    >"$work/sim$1.out" 2>&1 &
  echo $! >"$work/sim$1.pid"
  for _ in $(seq 100); do grep -q '^READY' "$work/sim$1.out" && return 0; sleep 0.1; done
}
ports=()
for i in $(seq "$n"); do
  ports+=(--port "$work/pos$i")
  if [ $((i % 2)) = 0 ]; then radio "$i"; kill -USR2 "$(cat "$work/sim$i.pid")"; fi
done
"$build/cli/p25update-cli" --bench --yes --recovery-dir "$work" "${ports[@]}" --bench-count 2 </dev/null \
  >"$work/cli.out" 2>&1 &
cli=$!
sleep 5
ticks=$(getconf CLK_TCK)
cpu() { local f; read -r -a f <"/proc/$cli/stat"; echo $((f[13] + f[14])); }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
echo "$n positions idle for $seconds s: $(awk "BEGIN{printf \"%.2f\", ($after - $before) * 100 / $ticks / $seconds}") % of a core"
arrival() {  # POSITION WHAT
  until grep -q "pos$1: updating" "$work/cli.out"; do sleep 0.05; done
  echo "update started $(awk "BEGIN{printf \"%.2f\", $(date +%s.%N) - $start}") s after $2"
}
start=$(date +%s.%N)
kill -USR1 "$(cat "$work/sim2.pid")"
arrival 2 "a radio on a present device was switched on"
start=$(date +%s.%N)
radio 1
arrival 1 "a device with its radio appeared"
kill -INT "$cli"
wait "$cli" || true
