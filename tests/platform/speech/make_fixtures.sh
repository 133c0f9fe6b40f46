#!/usr/bin/env bash
# Makes the speech fixtures of the speech classifier's tests: synthesised English and German
# sentences at several voices and speeds, as 16-bit mono WAV files at 48 kHz, in the folder given.
set -euo pipefail
out="$1"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

text_a="The quick brown fox jumps over the lazy dog. Please call Stella and ask her to bring these
things with her from the store: six spoons of fresh snow peas, five thick slabs of blue cheese, and
maybe a snack for her brother Bob. We also need a small plastic snake and a big toy frog for the
kids. She can scoop these things into three red bags, and we will go meet her Wednesday at the
train station."
text_b="When the sunlight strikes raindrops in the air, they act as a prism and form a rainbow. The
rainbow is a division of white light into many beautiful colours. These take the shape of a long
round arch, with its path high above, and its two ends apparently beyond the horizon. There is,
according to legend, a boiling pot of gold at one end. People look, but no one ever finds it."
text_c="Der Nordwind und die Sonne stritten sich einmal, wer von ihnen beiden wohl der Stärkere
wäre, als ein Wanderer, der in einen warmen Mantel gehüllt war, des Weges daherkam. Sie wurden
einig, dass derjenige für den Stärkeren gelten sollte, der den Wanderer zwingen würde, seinen
Mantel abzunehmen."

text_d="La bise et le soleil se disputaient, chacun assurant qu'il était le plus fort, quand ils ont
vu un voyageur qui s'avançait, enveloppé dans son manteau. Ils sont tombés d'accord que celui qui
arriverait le premier à faire ôter son manteau au voyageur serait regardé comme le plus fort."

# name voice speed pitch text [rate]
make() {
    local name=$1 voice=$2 speed=$3 pitch=$4 text=$5 rate=${6:-48000}
    espeak-ng -v "$voice" -s "$speed" -p "$pitch" -w "$work/$name.wav" "$text"
    sox -q "$work/$name.wav" -b 16 "$out/$name.wav" gain -3 rate "$rate"
}

make speech-us-male-150 en-us 150 50 "$text_a"
make speech-gb-female-120 en-gb+f3 120 60 "$text_b"
make speech-us-fast-230 en-us+m3 230 40 "$text_b"
make speech-de-180 de 180 50 "$text_c"
make speech-gb-female-high-175 en-gb+f4 175 75 "$text_a"
# Held back from tuning: other voices, languages, speeds and rates.
make heldout-fr-200 fr 200 45 "$text_d"
make heldout-us-female-140 en-us+f2 140 65 "$text_b"
make heldout-gb-male-44k en-gb+m2 165 35 "$text_a" 44100
make heldout-us-16k en-us 190 55 "$text_c" 16000
touch "$out/complete"
