#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its web user interface,
# the launcher, the desktop entry and the documents land where a desktop, man and the program
# itself find them.
set -euo pipefail
build_dir=$1
# Where the program looks for its manual page, from its own folder.
manual_from_program=$2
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
# Said in English, and in German for German desktops; found by what a user would type.
for key in 'Comment' 'Comment\[de\]' 'Keywords' 'Keywords\[de\]'; do
    grep -q "^$key=." "$desktop" || fail "the desktop entry has no ${key//\\/}"
done
[[ -f $prefix/share/icons/hicolor/scalable/apps/quorvane.svg ]] || fail "no icon"
[[ -f $prefix/share/doc/quorvane/copyright ]] || fail "no copyright file"
gzip -t "$prefix/share/doc/quorvane/changelog.gz" || fail "no compressed changelog"
gzip -t "$prefix/share/doc/quorvane/README.md.gz" || fail "no compressed README"
manual=$prefix/share/man/man1/quorvane.1.gz
[[ -f $manual ]] || fail "no manual page"
# The event log sends an operator refused port 80 to this section, where the program finds the
# page beside itself.
[[ $(readlink -f "$folder/$manual_from_program") == "$(readlink -f "$manual")" ]] ||
    fail "the program looks for its manual page at $folder/$manual_from_program"
zcat "$manual" | grep -qx '.SH PORT 80' || fail "the manual page has no section PORT 80"
# Every option that --help lists has an entry of its own in the manual page: a term after .TP.
terms=$(zcat "$manual" | awk 'previous == ".TP" { print } { previous = $0 }' | sed 's/\\-/-/g')
for option in $("$folder/quorvane" --help | grep -o -- '--[a-z]\+' | sort -u); do
    grep -qF -- "$option" <<<"$terms" || fail "the manual page does not explain $option"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop"
fi
echo "installed layout ok: $folder"
