#!/usr/bin/env bash
# Registers a Vavivazir program for the current user, without root: a desktop entry that starts it
# (so the browser hands "vavivazir:" links and downloaded .pvf style files to it), the MIME type of
# style files, and the program as the user's handler of both. Everything goes into the user's own
# folders ($XDG_DATA_HOME, normally ~/.local/share, and $XDG_CONFIG_HOME/mimeapps.list); image types
# keep whatever program handles them now.
#
#     scripts/register-desktop.sh PROGRAM
#
# A step whose tool is missing is skipped with a note; the script then still succeeds.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:?usage: register-desktop.sh PROGRAM}"
case "$program" in
  /*) ;;
  *) program="$(pwd)/$program" ;;
esac
if [ ! -x "$program" ]; then
  echo "register-desktop: $program is not an executable program" >&2
  exit 1
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}"
applications="$data/applications"
mime="$data/mime"
mkdir -p "$applications" "$mime/packages" || exit 1

# The Exec line: a plain path stands as it is (the generic xdg-open splits Exec at spaces and
# takes no quotes); any other path is quoted as desktop entries require: "%" doubled, and inside
# the double quotes \ " ` $ escaped with a backslash, that backslash doubled for the entry's
# string escapes.
if printf '%s' "$program" | grep -q '^[A-Za-z0-9_./+,:@=-]*$'; then
  export VV_EXEC_LINE="Exec=$program %u"
else
  quoted="$(printf '%s' "$program" | sed -e 's/%/%%/g' -e 's/[\\"`$]/\\\\&/g')"
  export VV_EXEC_LINE="Exec=\"$quoted\" %u"
fi
export VV_TRYEXEC_LINE="TryExec=$(printf '%s' "$program" | sed -e 's/\\/\\\\/g')"
entry="$applications/vavivazir.desktop"
tmp="$entry.tmp.$$"
awk '/^Exec=/ { print ENVIRON["VV_EXEC_LINE"]; print ENVIRON["VV_TRYEXEC_LINE"]; next } { print }' \
    "$here/platform/vavivazir.desktop" > "$tmp" && mv -f "$tmp" "$entry" || { rm -f "$tmp"; exit 1; }
cp -f "$here/platform/vavivazir-style.xml" "$mime/packages/vavivazir-style.xml" || exit 1

if command -v update-mime-database >/dev/null 2>&1; then
  update-mime-database "$mime" >/dev/null 2>&1 || echo "register-desktop: update-mime-database failed" >&2
else
  echo "register-desktop: update-mime-database missing (shared-mime-info): .pvf files are not recognised yet" >&2
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default vavivazir.desktop x-scheme-handler/vavivazir application/x-vavivazir-style ||
    echo "register-desktop: xdg-mime could not make Vavivazir the handler of its links and files" >&2
else
  echo "register-desktop: xdg-mime missing (xdg-utils): links are not handed to Vavivazir yet" >&2
fi
exit 0
