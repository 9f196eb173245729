# SPDX-FileCopyrightText: 2026 The handheld-userland authors
# SPDX-License-Identifier: MIT
# Shared by the libaccelhost tests: the stand-in graphics driver and journal helpers.
. "$HH_SOURCE/tests/lib/testlib.sh"
glstub=$1

# gl [simdev options] -- STEP...: glstub in the simulated device, on a fresh journal.
gl() {
  local opts=()
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  mkdir -p "$STATE" && : > "$STATE/journal"
  sim "${opts[@]+"${opts[@]}"}" run "$glstub" "$@"
}

# The journal with descriptors and mappings named in the order they appear, since
# which numbers and addresses the process gets is not ours to choose: descriptors
# fd=a, fd=b... (a number closed and then seen again is a new one), mappings @1, @2...
# and each munmap by the mapping it undoes. A descriptor of -1 stays as it is.
named() {
  journal | awk '
    function fdname(n) { if (!(n in fd)) fd[n] = sprintf("%c", 96 + (++nfd)); return fd[n] }
    {
      closing = ""
      for (i = 2; i <= NF; i++) {
        if ($i ~ /^fd=[0-9]+$/) { n = substr($i, 4); $i = "fd=" fdname(n); if ($1 == "close") closing = n }
        else if ($i ~ /^0x[0-9a-f]+$/ && $(i-1) == "->") $i = name[$i] = "@" (++nmap)
        else if ($i ~ /^0x[0-9a-f]+$/ && $(i-1) == "munmap" && ($i in name)) $i = name[$i]
      }
      if (closing != "") delete fd[closing]
      print
    }'
}

# region FILE OFFSET LENGTH: "zero", "marker" (all 0xa5) or "mixed".
region() {
  local f=$1 off=$(($2)) len=$(($3))
  piece() { dd if="$f" bs=64K skip=$off count=$len iflag=skip_bytes,count_bytes 2>/dev/null; }
  if cmp -s <(piece) <(head -c "$len" /dev/zero); then echo zero
  elif cmp -s <(piece) <(head -c "$len" /dev/zero | tr '\0' '\245'); then echo marker
  else echo mixed; fi
}

# fill FILE OFFSET LENGTH: the marker 0xa5 over that stretch.
fill() {
  head -c $(($3)) /dev/zero | tr '\0' '\245' | dd of="$1" bs=64K seek=$(($2)) oflag=seek_bytes conv=notrunc 2>/dev/null
}

# The nodes as simdev makes them (a run that does nothing), so that markers can go in
# before the first run.
make_nodes() { sim sh true; }
