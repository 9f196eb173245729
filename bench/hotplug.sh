#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Times whole runs of the hotplug agent against /bin/true and prints the ratios: an
# event for a subsystem no table names, and a gadget "add" event (log line, fork, and
# the child's failed start of the attach script). The kernel runs one agent per event,
# hundreds at boot.
# Run by hand: bench/hotplug.sh [BUILD_DIR] [ROUNDS]   (default build/host, 5)
# Runs inside the simulated device, whose attach script is removed first: the events
# start nothing on this machine. Needs hyperfine (scripts/setup.sh installs it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build/host}" && pwd)
rounds=${2:-5}
[ -x "$build/hotplug/hotplug" ] || { echo "hotplug.sh: no $build/hotplug/hotplug; build it first" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "hotplug.sh: needs hyperfine" >&2; exit 2; }
. "$build/simdev.env"
[ -z "$SIMDEV_EMU" ] || { echo "hotplug.sh: $build is a cross build; give a host build" >&2; exit 2; }

state=$(mktemp -d "${TMPDIR:-/tmp}/hotplugbench.XXXXXX")
trap 'rm -rf "$state"' EXIT

# ACTION=add is in the environment of all three. Each round times the three commands
# one after the other; the best median of each over the rounds keeps a busy moment of
# the machine from falling on one of them only.
"$here/simdev/simdev" -b "$build" -s "$state" --settle 2 sh "
  rm /etc/hotplug/linkup.sh
  for r in \$(seq $rounds); do
    ACTION=add hyperfine -N -i --style none --warmup 50 --runs 500 --export-json /bench.\$r.json \
      /bin/true '/sbin/hotplug nosuch' '/sbin/hotplug gadget' >/dev/null 2>&1
  done" >/dev/null

python3 - "$state/root" "$rounds" <<'PY'
import json, sys
root, rounds = sys.argv[1], int(sys.argv[2])
best = {}
for r in range(1, rounds + 1):
    for res in json.load(open(f"{root}/bench.{r}.json"))["results"]:
        best[res["command"]] = min(best.get(res["command"], 1e9), res["median"])
true = best["/bin/true"]
print(f"best median of {rounds} rounds of 500 runs (microseconds):")
for cmd, t in best.items():
    print(f"  {cmd:40s} {t * 1e6:8.0f}")
print(f"unknown subsystem / /bin/true:  {best['/sbin/hotplug nosuch'] / true:.2f}   (target <= 1.20)")
print(f"gadget add / /bin/true:         {best['/sbin/hotplug gadget'] / true:.2f}")
PY
