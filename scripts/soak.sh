#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# soak.sh [-p PRESET] [-n ROUNDS] [-j JOBS] [--busy K] [--seed N] [-E EXCLUDE] [PATTERN]: runs the
# tests of one build (all, or those whose name matches PATTERN and not EXCLUDE: the
# booted device's long tests soaked apart, say) ROUNDS times from one build, each round
# in a random order of its own, optionally with K spinners keeping the machine busy all
# along, then prints a table: test, runs, failures, and the first failure's output. A
# fault that shows once in many runs shows here, not in someone's submission. Each
# round prints the seed of its order; --seed N runs every round in that order again.
# A pattern that names no test fails. -j runs that many tests at once (default: the
# preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=device rounds=25 busy=0 pattern="" exclude="" seed="" jobs=()
usage() {
  echo "usage: soak.sh [-p host|host-asan|device] [-n ROUNDS] [-j JOBS] [--busy K] [--seed N] [-E EXCLUDE] [PATTERN]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    -p) preset=$2; shift 2 ;;
    -n) rounds=$2; shift 2 ;;
    -j) jobs=(-j "$2"); shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -E) exclude=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) pattern=$1; shift ;;
  esac
done
[[ $seed =~ ^[0-9]*$ ]] || usage

work=$(mktemp -d "${TMPDIR:-/tmp}/soak.XXXXXX")
# CTest starts tests in the order of the costs it keeps here (the costliest first):
# a round's order is set by costs of its own, and the build's are put back at the end.
costs=build/$preset/Testing/Temporary/CTestCostData.txt
spinners=()
# However the run ends, the spinners end with it, and so does what we leave behind.
cleanup() {
  local p
  for p in "${spinners[@]+"${spinners[@]}"}"; do kill "$p" 2>/dev/null || true; done
  for p in "${spinners[@]+"${spinners[@]}"}"; do wait "$p" 2>/dev/null || true; done
  if [ -e "$work/costs.kept" ]; then cp "$work/costs.kept" "$costs"
  elif [ -e "$work/costs.made" ]; then rm -f "$costs"; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Ctrl-C or SIGTERM ends the round under way at once, and the spinners with it.
. scripts/interrupt-lib.sh
on_interrupt soak

echo "== $preset: configure and build (once for every round)"
interruptible cmake --preset "$preset" > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
interruptible cmake --build --preset "$preset" > "$work/build.log" || { cat "$work/build.log"; exit 1; }

filter=()
[ -n "$pattern" ] && filter=(-R "$pattern")
[ -n "$exclude" ] && filter+=(-E "$exclude")
interruptible ctest --preset "$preset" --show-only=json-v1 "${filter[@]+"${filter[@]}"}" > "$work/tests.json"
python3 -c 'import json, sys
for t in json.load(open(sys.argv[1]))["tests"]: print(t["name"])' "$work/tests.json" > "$work/tests"
if [ ! -s "$work/tests" ]; then
  echo "soak: no test of $preset matches '$pattern'${exclude:+ without '$exclude'}" >&2
  exit 1
fi

# A spinner dies with this script, even one killed outright (its parent-death signal),
# and one that would start after the script's end does not (its parent is then another).
for ((i = 0; i < busy; i++)); do
  setpriv --pdeathsig KILL sh -c '[ "$PPID" = "$1" ] && exec yes > /dev/null' spinner $$ &
  spinners+=($!)
done
[ "$busy" -gt 0 ] && echo "== $busy spinner(s) running"

mkdir -p "${costs%/*}"
if [ -e "$costs" ]; then cp "$costs" "$work/costs.kept"; else : > "$work/costs.made"; fi
start=$SECONDS
for ((r = 1; r <= rounds; r++)); do
  s=${seed:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
  echo "$s" > "$work/round.$r.seed"
  python3 - "$work/tests" "$s" > "$costs" <<'PY'
import random, sys
names = open(sys.argv[1]).read().splitlines()
random.Random(int(sys.argv[2])).shuffle(names)
for i, name in enumerate(names):
    print(name, 1, len(names) - i)
print("---")
PY
  # ctest's own status says whether a test failed; its JUnit record says which.
  interruptible ctest --preset "$preset" "${jobs[@]+"${jobs[@]}"}" "${filter[@]+"${filter[@]}"}" \
    --output-junit "$work/round.$r.xml" > "$work/round.$r.log" 2>&1 || true
  if [ ! -s "$work/round.$r.xml" ]; then
    echo "soak: round $r (seed $s) left no record; its output:" >&2
    tail -20 "$work/round.$r.log" >&2
    exit 1
  fi
  printf 'round %d/%d, seed %s: %s (%d s so far)\n' "$r" "$rounds" "$s" \
    "$(grep -E '^[0-9]+% tests passed' "$work/round.$r.log" || echo "no summary")" $((SECONDS - start))
done

python3 - "$work" "$rounds" <<'EOF'
import sys, xml.etree.ElementTree as ET
work, rounds = sys.argv[1], int(sys.argv[2])
runs, fails, first = {}, {}, {}
for r in range(1, rounds + 1):
    seed = open(f"{work}/round.{r}.seed").read().strip()
    for case in ET.parse(f"{work}/round.{r}.xml").getroot().iter("testcase"):
        name = case.get("name")
        runs[name] = runs.get(name, 0) + 1
        status = case.get("status", "")
        failed = case.find("failure") is not None or case.find("error") is not None or status == "fail"
        if failed:
            fails[name] = fails.get(name, 0) + 1
            if name not in first:
                out = case.findtext("system-out") or ""
                first[name] = f"round {r} (--seed {seed}):\n" + out
if not runs:
    print("soak: no test ran", file=sys.stderr)
    sys.exit(1)
width = max([len(n) for n in runs] + [4])
print(f"\n{'test':<{width}}  runs  failures")
for name in sorted(runs):
    print(f"{name:<{width}}  {runs[name]:>4}  {fails.get(name, 0):>8}")
for name in sorted(first):
    print(f"\n== first failure of {name}, " + first[name].rstrip())
total = sum(fails.values())
print(f"\n{sum(runs.values()) - total} passed, {total} failed")
sys.exit(1 if total else 0)
EOF
