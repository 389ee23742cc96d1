#!/bin/sh
# Compiles the example show examples/demo/demo.epl with the built plmc,
# lists the PLM file, draws its contact sheet with plmview and makes its
# video with the song; then times the words of examples/demo/words.txt to
# the song's melody with plmlyrics and compiles and draws that second show
# too. Called by `make run` with the build folder.
#
# The show is compiled in BUILD/demo, where its picture is converted. The
# debug switch /D makes every statement leave a Debug record naming its line
# at the tick where it runs, which shows the timing commands at work.
set -e
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/demo"
cp "$here/demo/demo.epl" "$here/demo/demo.mid" "$here/demo/demo.bmp" "$here/demo/words.txt" \
  "$build/demo/"
cd "$build/demo"
"$build/bin/plmc" demo /D
echo
echo
"$build/bin/plmdump" demo.plm
echo
# The contact sheet: what the player shows, one picture per change.
"$build/bin/plmview" demo.plm --midi demo.mid --sheet demo-sheet.png >/dev/null
echo "Contact sheet of the example show: $build/demo/demo-sheet.png"
# The video of the show with its song, at 30 frames a second.
"$build/bin/plmview" demo.plm --midi demo.mid --video demo.mp4 >/dev/null
echo "Video of the example show with its song: $build/demo/demo.mp4"

# The second show: the lyrics of the same song, timed from it. plmlyrics
# lays the words of words.txt on the notes of the melody (track 1 of
# demo.mid) and writes lyrics.epl, a SetTime and a timed text line for
# each line of the words; plmc compiles it with the song.
echo
"$build/bin/plmlyrics" demo.mid --lyrics words.txt --track 1 -o lyrics.epl
"$build/bin/plmc" lyrics lyrics.plm demo.mid
echo
"$build/bin/plmview" lyrics.plm --midi demo.mid --sheet lyrics-sheet.png >/dev/null
echo "Contact sheet of the lyrics timed from the song: $build/demo/lyrics-sheet.png"

# plmplay needs a display and a sound device, so it is named, not run.
echo
echo "To watch and hear the show live: $build/bin/plmplay $build/demo/demo.plm --midi $build/demo/demo.mid"
