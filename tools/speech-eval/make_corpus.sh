#!/usr/bin/env bash
# Makes the sources of the speech evaluation set in the folder given: speech from several
# synthesisers, voices and languages and from real recordings, and music, choir voices and
# percussion rendered from General MIDI pieces with a sound font. Everything is 16-bit mono
# WAV at 16 kHz, in <out>/<part>/<category>/<name>.wav, where part is "tune" (the classifier is
# fitted on it) or "eval" (held out, reported on). Speech sentences are separated by pauses.
#   make_corpus.sh <speech_eval tool> <out>
set -euo pipefail
tool=$1
out=$2
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"/{tune,eval}/{speech,music,singing,percussion,clapping}
sox -D -n -r 16000 -c 1 -b 16 "$work/gap.wav" trim 0 2.6

# Joins the sentence files given into one file with a pause after each sentence. The converted
# copies go to the scratch folder: the sources may be system files, and a copy left beside them
# would be picked up as a source of its own by the next run.
join() {
    local target=$1
    shift
    local parts=() n=0
    for f in "$@"; do
        n=$((n + 1))
        local copy="$work/part-$n.wav"
        sox -q -D "$f" -r 16000 -c 1 -b 16 "$copy" norm -3
        parts+=("$copy" "$work/gap.wav")
    done
    sox -q -D "${parts[@]}" "$target"
}

# speak <part> <name> <engine> <voice> <speed> <text file: one sentence a line>
speak() {
    local part=$1 name=$2 engine=$3 voice=$4 speed=$5 text=$6 i=0 files=()
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        i=$((i + 1))
        local f="$work/$name-$i.wav"
        case $engine in
            espeak) espeak-ng -v "$voice" -s "$speed" -w "$f" "$line" ;;
            flite) flite -voice "$voice" --setf duration_stretch="$speed" -t "$line" -o "$f" ;;
            # The festival voice, or "-" for its default; the speed field gives the encoding the
            # voice's letter-to-sound rules read (the texts are UTF-8).
            festival)
                if [ "$voice" = - ]; then echo "$line" | text2wave -o "$f"
                else echo "$line" | iconv -f utf-8 -t "$speed" | text2wave -eval "(voice_$voice)" -o "$f"; fi ;;
        esac
        files+=("$f")
    done < "$text"
    join "$out/$part/speech/$name.wav" "${files[@]}"
}

texts=$(dirname "$0")/texts
speak tune espeak-en-us-m espeak en-us 160 "$texts/en-a.txt"
speak tune espeak-en-gb-f3 espeak en-gb+f3 135 "$texts/en-b.txt"
speak tune espeak-de-m espeak de 175 "$texts/de.txt"
speak tune espeak-es-f espeak es+f2 170 "$texts/es.txt"
speak tune espeak-ru-m espeak ru+m3 150 "$texts/ru.txt"
speak tune espeak-en-us-fast espeak en-us+m2 230 "$texts/en-b.txt"
speak tune flite-kal flite kal 1.0 "$texts/en-b.txt"
speak tune flite-slt flite slt 1.1 "$texts/en-a.txt"
# Diphone and unit-selection voices of festival, cut from recordings of real speakers.
speak tune festival-ked festival ked_diphone utf-8 "$texts/en-b.txt"
speak tune festival-it-lp festival lp_diphone latin1 "$texts/it-b.txt"
speak tune festival-it-pc festival pc_diphone latin1 "$texts/it-b.txt"
speak tune festival-ru-nsh festival msu_ru_nsh_clunits utf-8 "$texts/ru.txt"
speak tune festival-cs-dita festival czech_dita iso-8859-2 "$texts/cs-a.txt"
speak tune festival-hi-nsk festival hindi_NSK_diphone utf-8 "$texts/hi.txt"
# A statistical voice fitted on recordings of a Catalan speaker.
speak tune festival-ca-ona festival upc_ca_ona_hts latin1 "$texts/ca.txt"
speak tune espeak-ca-m espeak ca 165 "$texts/ca.txt"
speak tune espeak-hi-f espeak hi+f3 150 "$texts/hi.txt"
speak tune espeak-es-klatt espeak es+klatt3 150 "$texts/es.txt"
speak eval espeak-en-us-f2 espeak en-us+f2 145 "$texts/en-b.txt"
speak eval espeak-en-gb-m espeak en-gb+m4 165 "$texts/en-a.txt"
speak eval espeak-fr-f espeak fr+f4 180 "$texts/fr.txt"
speak eval espeak-it-m espeak it 170 "$texts/it.txt"
speak eval espeak-nl-f espeak nl+f1 160 "$texts/nl.txt"
speak eval espeak-pl-m espeak pl 165 "$texts/pl.txt"
speak eval espeak-cmn-f espeak cmn+f3 150 "$texts/cmn.txt"
speak eval espeak-pt-m espeak pt-br 175 "$texts/pt.txt"
speak eval flite-awb flite awb 1.0 "$texts/en-a.txt"
speak eval flite-rms flite rms 0.9 "$texts/en-b.txt"
speak eval festival-kal festival - - "$texts/en-a.txt"
speak eval festival-cs-machac festival czech_machac iso-8859-2 "$texts/cs-b.txt"

# Real recordings: telephone prompts (8 kHz; American English and Canadian French held out,
# Italian (a man and a woman), Russian, Colombian Spanish and French to tune on) and the channel
# names of alsa-utils (48 kHz).
prompts=/usr/share/asterisk/sounds
mapfile -t allison < <(ls "$prompts"/en_US_f_Allison/*.wav | awk 'NR % 9 == 0' | head -60)
join "$out/tune/speech/recorded-en-us-prompts-a.wav" "${allison[@]:0:30}"
join "$out/eval/speech/recorded-en-us-prompts-b.wav" "${allison[@]:30:30}"
# recorded <target> <speaker's folder> <extension> <every how many files> <which of them>: 30 of them.
recorded() {
    local files
    mapfile -t files < <(ls "$prompts/$2"/*."$3" | awk -v n="$4" -v r="$5" 'NR % n == r' | head -30)
    join "$out/$1.wav" "${files[@]}"
}
recorded eval/speech/recorded-fr-ca-prompts fr_CA_f_June wav 9 4
recorded tune/speech/recorded-it-it-prompts it_IT_m_Carlo wav 9 2
recorded tune/speech/recorded-ru-ru-prompts ru_RU_f_IvrvoiceRU wav 9 6
recorded tune/speech/recorded-it-it-f-prompts it_IT_f_Menardi wav 9 5
recorded tune/speech/recorded-es-co-prompts es gsm 6 1
recorded tune/speech/recorded-fr-fr-prompts fr gsm 5 3
channels=/usr/share/sounds/alsa
# (Noise.wav beside them is a burst of noise, not a word.)
join "$out/tune/speech/recorded-channel-names-a.wav" "$channels"/Front_*.wav
join "$out/eval/speech/recorded-channel-names-b.wav" "$channels"/Rear_*.wav "$channels"/Side_*.wav

# Music, choir voices, percussion and clapping from the sound font.
"$tool" midi "$work/midi"
for midi in "$work"/midi/*.mid; do
    base=$(basename "$midi" .mid)          # part__category__name
    part=${base%%__*}
    rest=${base#*__}
    category=${rest%%__*}
    name=${rest#*__}
    fluidsynth -ni -q -g 0.5 -r 48000 -F "$work/render.wav" "$font" "$midi" > /dev/null 2>&1
    sox -q -D "$work/render.wav" -r 16000 -c 1 -b 16 "$out/$part/$category/$name.wav" norm -3
done
touch "$out/complete"
