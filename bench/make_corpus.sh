#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a corpus of EPS figures of varied size and content into a folder:
#   make_corpus.sh FOLDER [COUNT]
# Portrait and landscape figures, line art from a few dozen to thousands of
# segments, text in the standard fonts, colour ramps and sampled images.
set -eu
out=$1
count=${2:-36}
mkdir -p "$out"

i=1
while [ "$i" -le "$count" ]; do
  kind=$((i % 6))
  case $kind in
    0) w=612; h=792 ;;   # a full portrait page
    1) w=792; h=612 ;;   # landscape
    2) w=300; h=200 ;;   # small figure
    3) w=500; h=500 ;;
    4) w=1400; h=900 ;;  # larger than the page
    5) w=120; h=60 ;;    # logo-sized
  esac
  segments=$(( (i * 397) % 4000 + 50 ))
  awk -v w="$w" -v h="$h" -v kind="$kind" -v n="$segments" -v seed="$i" '
    BEGIN {
      srand(seed)
      printf "%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d %d\n", w, h
      printf "%%%%Title: corpus figure %d\n%%%%EndComments\n", seed
      printf "0.96 0.97 1 setrgbcolor 0 0 %d %d rectfill\n", w, h
      if (kind == 0 || kind == 3) {
        # a bar chart with labels
        printf "/Helvetica findfont 12 scalefont setfont\n"
        for (b = 0; b < 12; b++) {
          bh = rand() * (h - 80)
          printf "%.3f %.3f %.3f setrgbcolor %d 40 %d %.1f rectfill\n", rand(), rand(), rand(), 20 + b * (w - 40) / 12, (w - 40) / 14, bh
          printf "0 setgray %d 20 moveto (Q%d) show\n", 22 + b * (w - 40) / 12, b + 1
        }
      }
      if (kind == 1 || kind == 4) {
        # line art
        printf "0.5 setlinewidth\n"
        for (s = 0; s < n; s++) {
          printf "%.3f %.3f %.3f setrgbcolor newpath %.1f %.1f moveto %.1f %.1f lineto stroke\n", rand(), rand(), rand(), rand() * w, rand() * h, rand() * w, rand() * h
        }
      }
      if (kind == 2) {
        # text in the standard fonts
        split("Times-Roman Helvetica Courier Times-Bold Helvetica-Oblique Symbol", fonts, " ")
        for (f = 1; f <= 6; f++)
          printf "/%s findfont 16 scalefont setfont 0 0 0.4 setrgbcolor 10 %d moveto (Pressling 0123 abc) show\n", fonts[f], h - f * 30
      }
      if (kind == 5) {
        # a small CMYK logo
        printf "0 0.8 0.9 0 setcmykcolor newpath %d %d %d 0 360 arc fill\n", w / 2, h / 2, h / 2 - 4
        printf "1 0 0 0 setcmykcolor 10 10 %d %d rectstroke\n", w - 20, h - 20
      }
      if (kind == 3) {
        # a sampled image, 64 x 64 grey
        printf "gsave 20 %d translate 160 160 scale 64 64 8 [64 0 0 -64 0 64] {<", h - 200
        for (p = 0; p < 64 * 64; p++) printf "%02x", int(rand() * 256)
        printf ">} image grestore\n"
      }
      printf "showpage\n%%%%EOF\n"
    }' > "$out/figure-$(printf %03d "$i").eps"
  i=$((i + 1))
done
