#!/bin/sh
# Builds the Debian package of a build with CPack into OUTDIR and checks it
# with dpkg-deb: every PROGRAM in /usr/bin and nothing else there, a
# gzipped manual page per program in /usr/share/man/man1 and no page
# uncompressed, the README with docs/ beside it (the language reference
# docs/commands.md among them), the machine-readable copyright file and the
# changelog in /usr/share/doc/PACKAGE, the editor files in
# /usr/share/PACKAGE/editors, and the runtime dependencies that dpkg-shlibdeps
# found: libc, libstdc++, libpng, giflib and FFmpeg's libavcodec and libavformat. Where lintian is installed
# (`make deb` installs it), it must report no error (E:); its warnings are
# printed.
#
# usage: check_deb.sh CPACK CPACK_CONFIG OUTDIR PROGRAM...
set -eu
cpack=$1 config=$2 outdir=$3
shift 3

mkdir -p "$outdir"
rm -f "$outdir"/*.deb
if ! "$cpack" -G DEB --config "$config" -B "$outdir" >"$outdir/cpack.log" 2>&1; then
  cat "$outdir/cpack.log"
  echo "check_deb: cpack failed" >&2
  exit 1
fi
set -- "$outdir"/*.deb "$@"
deb=$1
shift
if [ ! -f "$deb" ]; then
  echo "check_deb: cpack wrote no package into $outdir" >&2
  exit 1
fi

failures=0
fail() {
  echo "check_deb: $deb: $*" >&2
  failures=$((failures + 1))
}

package=$(dpkg-deb -f "$deb" Package)
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
has() { printf '%s\n' "$files" | grep -qxF "$1"; }

for program in "$@"; do
  has "./usr/bin/$program" || fail "no program /usr/bin/$program"
  has "./usr/share/man/man1/$program.1.gz" || fail "no gzipped manual page for $program"
done
for page in $(printf '%s\n' "$files" | grep '^\./usr/share/man/.*[^/]$'); do
  case $page in
    *.gz) ;;
    *) fail "manual page $page is not gzipped" ;;
  esac
done
for doc in README.md copyright changelog.gz docs/commands.md; do
  has "./usr/share/doc/$package/$doc" || fail "no /usr/share/doc/$package/$doc"
done
for editor in vscode/package.json vscode/syntaxes/epl.tmLanguage.json vim/syntax/epl.vim; do
  has "./usr/share/$package/editors/$editor" || fail "no /usr/share/$package/editors/$editor"
done
format=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/copyright" 2>/dev/null |
         head -n 1)
case $format in
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/") ;;
  *) fail "the copyright file is not in the machine-readable format: $format" ;;
esac
for file in $(printf '%s\n' "$files" | grep '^\./usr/bin/.'); do
  name=${file#./usr/bin/}
  case " $* " in
    *" $name "*) ;;
    *) fail "/usr/bin/$name is no program of the tool chain" ;;
  esac
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 'libstdc++6' libpng libgif libavcodec libavformat; do
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$library" ||
    fail "Depends names no $library: $depends"
done

lint=
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" >"$outdir/lintian.log" 2>&1 || true
  if grep -q '^E: ' "$outdir/lintian.log"; then
    cat "$outdir/lintian.log" >&2
    fail "lintian reports errors"
  else
    cat "$outdir/lintian.log"
    lint="; lintian: no error"
  fi
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$deb: $# programs and their manual pages; Depends: $depends$lint"
