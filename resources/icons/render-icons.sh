#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon from its PostScript source with Ghostscript. Run it
# after changing pressling-icon.eps and commit the PNG files it writes.
set -eu
cd "$(dirname "$0")"
# The source is 256 points square: 72 dpi gives 256 pixels.
render() {
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pngalpha \
     -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
     -r"$2" -sOutputFile="pressling-$1.png" pressling-icon.eps
}
render 48 13.5
render 256 72
