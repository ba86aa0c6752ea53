#!/bin/sh
# Writes the reader's interface sounds into assets/sounds/ with sox: a soft paper rustle for the page turn and a
# short glassy click for the navigation bar. Repeatable mode (-R) seeds sox's noise, so a rerun gives the same
# bytes. Usage: tools/make_reader_sounds.sh [output folder]
set -eu
out=${1:-"$(dirname "$0")/../assets/sounds"}
mkdir -p "$out"

# Page turn: 0.32 s of pink noise shaped by a band pass and a quick rise with a long fall.
sox -R -n -r 44100 -c 1 -b 16 "$out/page_turn.wav" \
    synth 0.32 pinknoise band -n 2600 1800 fade q 0.02 0.32 0.26 gain -n -6

# Navigation: two damped sine partials, 0.12 s.
sox -R -n -r 44100 -c 1 -b 16 "$out/navigation_glass.wav" \
    synth 0.12 sine 2350 sine 3520 remix 1,2 fade q 0.002 0.12 0.11 gain -n -9
