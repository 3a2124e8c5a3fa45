#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its web user interface,
# the launcher and the desktop entry land where a desktop finds them.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
folder=$(dirname "$(readlink -f "$prefix/bin/quorvane")")
[[ -x $folder/quorvane ]] || fail "the launcher does not lead to the program"
[[ -f $folder/Crosstrainer/index.html ]] || fail "Crosstrainer/ is not beside the program"
cmp -s "$folder/Crosstrainer/index.html" "$build_dir/dist/Crosstrainer/index.html" ||
    fail "the installed start page is not the one the build put together in dist/"
desktop=$prefix/share/applications/quorvane.desktop
[[ -f $desktop ]] || fail "no desktop entry"
grep -qx 'Exec=quorvane' "$desktop" || fail "the desktop entry does not start the launcher"
[[ -f $prefix/share/icons/hicolor/scalable/apps/quorvane.svg ]] || fail "no icon"
[[ -f $prefix/share/doc/quorvane/copyright ]] || fail "no copyright file"
gzip -t "$prefix/share/doc/quorvane/changelog.gz" || fail "no compressed changelog"
manual=$prefix/share/man/man1/quorvane.1.gz
[[ -f $manual ]] || fail "no manual page"
# Every option that --help lists has an entry of its own in the manual page: a term after .TP.
terms=$(zcat "$manual" | awk 'previous == ".TP" { print } { previous = $0 }' | sed 's/\\-/-/g')
for option in $("$folder/quorvane" --help | grep -o -- '--[a-z]\+' | sort -u); do
    grep -qF -- "$option" <<<"$terms" || fail "the manual page does not explain $option"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop"
fi
echo "installed layout ok: $folder"
