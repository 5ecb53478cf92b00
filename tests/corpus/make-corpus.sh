#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the producers' corpus: EPS files as real programs write them, made
# here and now from small sources, so nothing is kept or fetched.
#
#   sh make-corpus.sh FOLDER
#
# writes the files into FOLDER and FOLDER/corpus.list, one line a file:
# NAME, a tab, the program that made it. A producer that is not installed
# fails the whole run with its name, so a missing package never passes for a
# smaller corpus.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
list=corpus.list
: >"$list"
LC_ALL=C
SOURCE_DATE_EPOCH=1700000000
MPLCONFIGDIR=$PWD/.mpl
export LC_ALL SOURCE_DATE_EPOCH MPLCONFIGDIR

need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "make-corpus: $1 is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    }
}
made() { printf '%s\t%s\n' "$1" "$2" >>"$list"; }

# gnuplot: the PostScript terminal in colour and mono, every fill style, a
# surface and an image; and the cairo terminal.
need gnuplot
gnuplot_version=$(gnuplot --version)
gnuplot_eps() { # NAME TERMINAL SCRIPT
    printf 'set terminal %s\nset output "%s"\n%s\n' "$2" "$1" "$3" | gnuplot
    made "$1" "$gnuplot_version ($(printf '%s' "$2" | sed 's/ size [^ ]*//; s/ font "[^"]*"//'))"
}
ps='postscript eps enhanced size 3,2 font "Helvetica,10"'
lines='set key left; set grid; plot [0:6] sin(x) w lp pt 7, cos(x) w l dt 2 lw 2, x/6 w l dt 4'
patterns='set style fill pattern border; set boxwidth 0.8; set yrange [0:9]
plot for [i=0:9] "+" using (i+1):(i%4+5) every ::::0 with boxes fs pattern i notitle'
# gnuplot's own $name data blocks, not the shell's.
# shellcheck disable=SC2016
fills='set style fill solid 0.4 border -1; set style histogram rowstacked; set style data histograms
set yrange [0:14]; $d << E
2 3 4
4 2 5
3 5 2
E
plot $d u 1 t "a" fs solid 0.6, "" u 2 t "b" fs empty, "" u 3 t "c" fs transparent solid 0.5'
pm3d='set samples 20; set isosamples 20; set pm3d; set palette rgb 33,13,10
splot [-2:2][-2:2] exp(-x*x-y*y) with pm3d notitle'
pm3dmap='set view map; set samples 24; set isosamples 24; set palette gray
splot [-2:2][-2:2] sin(x*2)*cos(y*2) with pm3d notitle'
# shellcheck disable=SC2016
image='$m << E
0 1 2 3
1 2 3 0
2 3 0 1
E
set palette rgb 7,5,15; plot $m matrix with image notitle'
gnuplot_eps gnuplot-lines-colour.eps "$ps color" "$lines"
gnuplot_eps gnuplot-lines-mono.eps "$ps monochrome dashed" "$lines"
gnuplot_eps gnuplot-patterns-colour.eps "$ps color" "$patterns"
gnuplot_eps gnuplot-patterns-mono.eps "$ps monochrome" "$patterns"
gnuplot_eps gnuplot-fills-colour.eps "$ps color" "$fills"
gnuplot_eps gnuplot-fills-mono.eps "$ps monochrome" "$fills"
gnuplot_eps gnuplot-pm3d-colour.eps "$ps color" "$pm3d"
gnuplot_eps gnuplot-pm3d-map-mono.eps "$ps monochrome" "$pm3dmap"
gnuplot_eps gnuplot-image.eps "$ps color" "$image"
gnuplot_eps gnuplot-level1.eps "$ps color level1" "$image"
gnuplot_eps gnuplot-symbols.eps "$ps color" 'set title "{/Symbol a}^2 + {/Symbol b}_{i,j} = {/Helvetica-Bold bold} {/Times-Italic italic}"
set xlabel "x / {/Symbol m}m"; set logscale y; plot [1:10] exp(x) w l t "e^x", x**3 w p pt 6 t "x^3"'
gnuplot_eps gnuplot-cairo-patterns.eps 'epscairo size 3in,2in font "Sans,9"' "$patterns"
gnuplot_eps gnuplot-cairo-fills.eps 'epscairo size 3in,2in font "Sans,9"' "$fills"
gnuplot_eps gnuplot-cairo-pm3d.eps 'epscairo size 3in,2in' "$pm3d"

# matplotlib's PostScript backend: hatches, images, text as Type 3 and as
# Type 42 fonts, and a file handed through Ghostscript by matplotlib itself.
python=/usr/bin/python3
if ! "$python" -c 'import matplotlib' 2>/dev/null; then
    echo "make-corpus: python3-matplotlib is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi
"$python" - <<'PYTHON' >>"$list"
import matplotlib
matplotlib.use("ps")
import matplotlib.pyplot as plt
import numpy as np

producer = "matplotlib " + matplotlib.__version__
def save(fig, name, note="", **rc):
    with matplotlib.rc_context(rc):
        fig.savefig(name)
    plt.close(fig)
    print(name + "\t" + producer + note)

def hatches():
    fig, ax = plt.subplots(figsize=(3, 2))
    for i, h in enumerate(["/", "\\\\", "x", "o", ".", "*", "-|"]):
        ax.bar(i, 1 + i % 3, hatch=h, color="white", edgecolor=("C%d" % i))
    ax.set_title("Hatches")
    return fig

def image():
    fig, ax = plt.subplots(figsize=(2.5, 2))
    y, x = np.mgrid[-2:2:40j, -2:2:40j]
    ax.imshow(np.sin(x * x + y) * np.cos(y), cmap="viridis", interpolation="nearest")
    ax.set_xticks([])
    return fig

def text():
    fig = plt.figure(figsize=(3, 1.5))
    fig.text(0.05, 0.6, r"Text: $\int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}$", size=12)
    fig.text(0.05, 0.25, "Serif ÅÉß", family="serif", size=14, color="darkred")
    return fig

def contours():
    fig, ax = plt.subplots(figsize=(3, 2))
    y, x = np.mgrid[-2:2:30j, -3:3:30j]
    cs = ax.contourf(x, y, np.exp(-x * x / 3 - y * y), 4, hatches=["", "/", "\\\\", "..", "xx"],
                     cmap="gray", alpha=0.7)
    ax.contour(cs, colors="k", linewidths=0.3)
    return fig

def scatter():
    fig, ax = plt.subplots(figsize=(3, 2))
    rng = np.random.default_rng(3)
    ax.scatter(rng.random(60), rng.random(60), c=rng.random(60), s=40, alpha=0.6, marker="D")
    ax.plot([0, 1], [0, 1], "k:", lw=0.25)
    return fig

save(hatches(), "matplotlib-hatches.eps")
save(hatches(), "matplotlib-hatches-type42.eps", " (Type 42)", **{"ps.fonttype": 42})
save(image(), "matplotlib-image.eps")
save(text(), "matplotlib-text-type3.eps", " (Type 3)", **{"ps.fonttype": 3})
save(text(), "matplotlib-text-type42.eps", " (Type 42)", **{"ps.fonttype": 42})
save(contours(), "matplotlib-contour-hatches.eps")
save(scatter(), "matplotlib-scatter.eps")
def markers():
    fig, ax = plt.subplots(figsize=(3, 2))
    x = np.linspace(0.1, 3, 12)
    for i, (m, ls) in enumerate([("o", "-"), ("s", "--"), ("^", "-."), ("+", ":")]):
        ax.semilogy(x, np.exp(x * (i + 1) / 2), marker=m, linestyle=ls, label="k=%d" % i)
    ax.legend(fontsize=6)
    return fig

save(markers(), "matplotlib-markers-log.eps")
save(hatches(), "matplotlib-distilled.eps", " (ps.usedistiller ghostscript)",
     **{"ps.usedistiller": "ghostscript"})
PYTHON

# Graphviz.
need dot
dot_eps() { # NAME LAYOUT GRAPH
    printf '%s\n' "$3" | "$2" -Teps >"$1"
    made "$1" "$("$2" -V 2>&1 | sed 's/ - / /')"
}
dot_eps graphviz-dot.eps dot 'digraph G { rankdir=LR; node [style=filled fillcolor="#ffeecc"];
  subgraph cluster_a { label="Stage"; color=blue; copy -> script -> page }
  page -> printer [label="JPEG" style=dashed]; printer -> pdf [color=red penwidth=2];
  pdf [shape=doublecircle fontname="Times-Italic"] }'
dot_eps graphviz-records.eps dot 'digraph R { node [shape=record fontname="Courier"];
  a [label="<f0> left|<f1> middle|<f2> right"]; b [label="{x|{y|z}}" style=rounded];
  a:f1 -> b; a:f2 -> a:f0 [dir=both arrowtail=odiamond] }'
dot_eps graphviz-neato.eps neato 'graph N { node [shape=circle width=0.3 label=""];
  edge [color="#336699"]; a--b--c--d--e--a; a--c; b--d; c--e; d--a; e--b }'

# fig2dev from xfig files: area fill patterns, shades, arrows, text.
need fig2dev
cat >shapes.fig <<'FIG'
#FIG 3.2  Produced by hand
Landscape
Center
Inches
Letter
100.00
Single
-2
1200 2
2 2 0 1 0 7 50 -1 41 0.000 0 0 -1 0 0 5
	 600 600 2400 600 2400 1800 600 1800 600 600
2 2 0 2 4 2 50 -1 47 0.000 0 0 -1 0 0 5
	 2700 600 4200 600 4200 1800 2700 1800 2700 600
1 1 0 1 1 3 40 -1 20 0.000 1 0.0000 1500 3000 900 500 1500 3000 2400 3000
1 3 0 1 0 5 40 -1 53 0.000 1 0.0000 3500 3000 500 500 3500 3000 4000 3000
2 1 1 1 0 7 30 -1 -1 4.000 0 0 -1 1 1 3
	1 1 1.00 60.00 120.00
	1 1 1.00 60.00 120.00
	 600 4200 2400 3900 4200 4300
4 0 0 20 -1 0 14 0.0000 4 165 1500 600 4800 Pressling fig\001
4 0 1 20 -1 18 12 0.5236 4 135 900 2700 4800 Tilted\001
FIG
fig2dev -L eps shapes.fig fig2dev-shapes.eps
made fig2dev-shapes.eps "fig2dev $(fig2dev -V | cut -d ' ' -f 3)"
fig2dev -L eps -g yellow -N shapes.fig fig2dev-gray-background.eps
made fig2dev-gray-background.eps "fig2dev $(fig2dev -V | cut -d ' ' -f 3) (-N -g)"
rm -f shapes.fig

# groff: a page of pic, eqn and tbl; grops writes no box, so the ink is
# measured.
need groff
groff -Tps -p -e -t >groff-pic-eqn-tbl.eps <<'ROFF'
.EQ
x = {-b +- sqrt {b sup 2 - 4ac}} over 2a
.EN
.TS
box;
l | n.
paper	595
figure	42.5
.TE
.PS
box "EPS" fill 0.3; arrow; ellipse "PDF"; arrow dashed; circle rad 0.2 fill 0.8
.PE
ROFF
made groff-pic-eqn-tbl.eps "groff $(groff -v | sed -n 's/^GNU groff version //p')"

# Ghostscript's own EPS writer, once in RGB and once in CMYK.
need gs
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=eps2write -sOutputFile=ghostscript-eps2write.eps \
    matplotlib-text-type42.eps
made ghostscript-eps2write.eps "Ghostscript $(gs --version) (eps2write)"
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=eps2write -sColorConversionStrategy=CMYK \
    -sOutputFile=ghostscript-eps2write-cmyk.eps graphviz-dot.eps
made ghostscript-eps2write-cmyk.eps "Ghostscript $(gs --version) (eps2write, CMYK)"
gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=eps2write -sOutputFile=ghostscript-eps2write-patterns.eps \
    gnuplot-patterns-colour.eps
made ghostscript-eps2write-patterns.eps "Ghostscript $(gs --version) (eps2write)"
ps2epsi groff-pic-eqn-tbl.eps ghostscript-ps2epsi.eps
made ghostscript-ps2epsi.eps "Ghostscript $(gs --version) (ps2epsi, with a preview)"

# Files that Debian packages ship.
for shipped in /usr/share/tcltk/tk8.6/images/logo.eps /usr/share/tcltk/tk8.6/images/pwrdLogo.eps; do
    [ -r "$shipped" ] || {
        echo "make-corpus: there is no $shipped (libtk8.6 ships it)" >&2
        exit 1
    }
    name=tk-$(basename "$shipped")
    cp "$shipped" "$name"
    made "$name" "Tk canvas (libtk8.6: $shipped)"
done

# Odd files from the producers above: DOS and old Mac line ends, a box at
# the end, and a DOS binary header with a TIFF preview.
sed 's/$/\r/' gnuplot-lines-mono.eps >odd-crlf-gnuplot.eps
made odd-crlf-gnuplot.eps "gnuplot, CR LF line ends"
tr '\n' '\r' <graphviz-records.eps >odd-cr-graphviz.eps
made odd-cr-graphviz.eps "Graphviz, CR line ends"
awk '/^%%BoundingBox:/ && !moved { box = $0; print "%%BoundingBox: (atend)"; moved = 1; next }
     /^%%EOF/ { print "%%Trailer"; print box } { print }' fig2dev-shapes.eps >odd-atend-fig2dev.eps
made odd-atend-fig2dev.eps "fig2dev, box moved to the trailer"
"$python" - matplotlib-hatches.eps odd-tiff-preview-matplotlib.eps <<'PYTHON'
import struct, sys, zlib
ps = open(sys.argv[1], "rb").read()
# A 4x4 grey TIFF, uncompressed, as previews are: header, pixels, one IFD.
w = h = 4
pixels = bytes(range(0, 256, 16))
entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
           (273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(pixels))]
ifd = struct.pack("<H", len(entries)) + b"".join(
    struct.pack("<HHII", tag, kind, count, value) for tag, kind, count, value in entries) + b"\0" * 4
tiff = b"II*\0" + struct.pack("<I", 8 + len(pixels)) + pixels + ifd
header = struct.pack("<IIIIIIIH", 0xC6D3D0C5, 30, len(ps), 0, 0, 30 + len(ps), len(tiff), 0xFFFF)
open(sys.argv[2], "wb").write(header + ps + tiff)
PYTHON
made odd-tiff-preview-matplotlib.eps "matplotlib, DOS binary header with a TIFF preview"
rm -rf .mpl
