#!/usr/bin/env bash
# The soak's memory verdict (scripts/soak --analyse) on made-up runs: each case gives the
# floor of every action cycle in kB (one minute a cycle, samples every 5 s that sit 3 MB
# above the floor except one sample a cycle at it), then optionally the resident memory of
# the demo alone, and whether the verdict must pass. A leak, steady or levelling off, fails;
# floors that wander by a few MB without a trend, or one high floor, pass.
# Usage: SoakVerdictTest.sh path/to/scripts/soak
set -uo pipefail
soak=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cases=(
  # name | expected | floors of the cycles | demo alone (first and later samples)
  "level|pass|108000 108200 107900 108100 108000 108300 107800 108100 108000 108200 107900 108100|"
  "wandering 4 MB without trend|pass|107020 108768 110152 108716 109424 107308 108840 110488 110068 109344 109464 107944 107296 108276 102284 110092 109568 108316 109524 109732 107324 109372 108324 109012|"
  "one high floor after warm-up|pass|108000 108000 108000 108000 112000 108000 108000 108000 108000 108000 108000 108000|"
  "growth only during warm-up|pass|100000 104000 108000 108000 108100 108000 107900 108000 108100 108000 108000 108000|"
  "steady leak of 300 kB a cycle|fail|108000 108300 108600 108900 109200 109500 109800 110100 110400 110700 111000 111300|"
  "leak levelling off after 6 MB|fail|107196 115952 120880 121624 121708 122020 121456 123472 125964 126580 125052 125080 127592 127596 127344 128100 128100 128100 128140 127052 128220|"
  "demo alone grows by 3 MB|fail|108000 108000 108000 108000|110000 113000"
  "demo alone level|pass|108000 108000 108000 108000|110000 110500"
)

status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected floors demo <<<"$entry"
  dir=$work/run
  rm -rf "$dir"; mkdir -p "$dir"
  echo "seconds,rss_kB,cpu_percent,frames,phase,heap_used_kB,heap_held_kB" >"$dir/samples.csv"
  : >"$dir/actions.txt"
  t=0
  for floor in $floors; do
    for s in 5 10 15 20 25 30 35 40 45 50 55; do
      rss=$((floor + 3000)); [ $s = 30 ] && rss=$floor
      echo "$((t + s)),$rss,20,0,actions,," >>"$dir/samples.csv"
    done
    t=$((t + 60))
    echo "$t cycle end" >>"$dir/actions.txt"
  done
  if [ -n "$demo" ]; then
    read -r settled later <<<"$demo"
    echo "$t demo alone at TimeFactor 10 from here" >>"$dir/actions.txt"
    # Settling for the first 30 s of this short run, then the later level.
    for s in $(seq 5 5 300); do
      rss=$settled; [ "$s" -gt 30 ] && rss=$later
      echo "$((t + s)),$rss,20,0,demo,," >>"$dir/samples.csv"
    done
  fi
  if SOAK_MEMORY=on "$soak" --analyse "$dir" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $name: verdict $got, expected $expected"
    sed 's/^/    /' "$work/out"
    status=1
  else
    echo "ok: $name ($got: $(grep '^growth' "$work/out"))"
  fi
done
exit $status
