#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every shipped sample with Ghostscript and checks that it draws
# without error and only inside the bounding box it declares (to within a
# point and a half, for antialiased edges).
set -eu
samples=$1
count=0
for sample in "$samples"/*; do
  count=$((count + 1))
  declared=$(sed -n 's/^%%BoundingBox: *//p' "$sample" | head -n 1)
  [ -n "$declared" ] || { echo "$sample: no %%BoundingBox" >&2; exit 1; }
  drawn=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox "$sample" 2>&1 |
    sed -n 's/^%%HiResBoundingBox: *//p')
  [ -n "$drawn" ] || { echo "$sample: Ghostscript drew nothing" >&2; exit 1; }
  echo "$declared $drawn" | awk -v name="$sample" '{
    if ($5 < $1 - 1.5 || $6 < $2 - 1.5 || $7 > $3 + 1.5 || $8 > $4 + 1.5) {
      printf "%s draws at %s %s %s %s, outside its box %s %s %s %s\n",
             name, $5, $6, $7, $8, $1, $2, $3, $4 > "/dev/stderr"
      exit 1
    }
  }'
done
if [ "$count" -lt 5 ] || [ "$count" -gt 8 ]; then
  echo "$count samples, not 5 to 8" >&2
  exit 1
fi
echo "samples: $count drawn inside their boxes"
