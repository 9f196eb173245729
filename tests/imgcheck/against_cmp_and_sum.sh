# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# blockdiff against GNU cmp and tallyfile against an independent sum, over generated
# files around the chunk size and offsets at, inside and past their ends.
# cmp calls a file that ends first "different"; blockdiff compares only the span both
# remainders cover, so cmp is asked about exactly that span (-n).
. "$HH_SOURCE/tests/imgcheck/common.sh"
cd "$FIX"
RANDOM=20261213            # the same cases every run; the bytes come from the seed
random pool 40000
random extra 20000
sizes=(0 1 7 4095 4096 4097 8191 8192 8193 12288 20000)

# size FILE
size() { stat -c %s "$1"; }

: > cases
for ((k = 0; k < 60; k++)); do
  if ((k < ${#sizes[@]})); then s1=${sizes[k]}; else s1=$((RANDOM % 30000)); fi
  head -c "$s1" pool > a$k
  # The first offset: the start, inside, at the end, past it, or negative.
  case $((RANDOM % 5)) in
    0) o1=0 ;;
    1) o1=$((RANDOM % (s1 + 1))) ;;
    2) o1=$s1 ;;
    3) o1=$((s1 + 1 + RANDOM % 5000)) ;;
    4) o1=-$((1 + RANDOM % 100)) ;;
  esac
  # The second file: a prefix of its own, then the first file's span, cut short or
  # followed by more, with one byte changed in three cases of four.
  o2=$((RANDOM % 3 == 0 ? 0 : RANDOM % 6000))
  span=$(( o1 < 0 ? s1 : (o1 > s1 ? 0 : s1 - o1) ))
  { tail -c +$((RANDOM % 10000 + 1)) extra | head -c "$o2"
    tail -c +$(( (o1 < 0 ? 0 : o1) + 1 )) a$k | head -c $(( RANDOM % 2 ? span : RANDOM % (span + 1) ))
    tail -c +$((RANDOM % 10000 + 1)) extra | head -c $((RANDOM % 3 == 0 ? RANDOM % 9000 : 0)); } > b$k
  s2=$(size b$k)
  if ((s2 > o2 && RANDOM % 4 != 0)); then flip b$k $((o2 + RANDOM % (s2 - o2))); fi
  # Sometimes the second offset is past the end of the second file.
  ((RANDOM % 10 == 0)) && o2=$((s2 + RANDOM % 100))
  printf '%s %s %s %s\n' a$k "$o1" b$k "$o2" >> cases
done

# Expected answers, outside the device.
: > want
while read -r f1 o1 f2 o2; do
  a=$((o1 < 0 ? 0 : o1))
  r1=$(( $(size $f1) - a )) r2=$(( $(size $f2) - o2 ))
  n=$(( r1 < r2 ? r1 : r2 ))
  ((n < 0)) && n=0
  cmp -s -i $a:$o2 -n $n $f1 $f2
  echo "blockdiff $f1 $o1 $f2 $o2: $?" >> want
done < cases
python3 -c 'import sys
for f in sys.argv[1:]: print("tallyfile %s: %d" % (f, sum(open(f, "rb").read()) % 65536))' a* b* >> want ||
  fail "the sums could not be made"

got=$(sim sh "cd '$FIX'
  while read -r f1 o1 f2 o2; do
    dev /usr/bin/blockdiff \$f1 \$o1 \$f2 \$o2 < /dev/null
    echo \"blockdiff \$f1 \$o1 \$f2 \$o2: \$?\"
  done < cases
  for f in a* b*; do echo \"tallyfile \$f: \$(dev /usr/bin/tallyfile \$f)\"; done")

check "the cases hold both outcomes" [ "$(grep -c '^blockdiff.*: 0$' want)" -gt 5 -a "$(grep -c '^blockdiff.*: 1$' want)" -gt 5 ]
declare -A answered
while IFS= read -r line; do answered[$line]=1; done <<< "$got"
while IFS= read -r line; do
  if [ -n "${answered[$line]-}" ]; then pass "$line"; else
    fail "$line"
    echo "    got: $(grep -F "${line%: *}:" <<< "$got")"
  fi
done < want
finish
