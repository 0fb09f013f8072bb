#!/bin/sh
# check_page.sh MAN PAGE: renders PAGE as man(1) shows it and fails on any warning of the
# formatter, or when the page has no NAME section.
set -u
man=$1
page=$2
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(MANWIDTH=80 "$man" --warnings -E UTF-8 -P cat -l "$page" 2>"$errors") || {
    cat "$errors"
    echo "man could not render $page"
    exit 1
}
if [ -s "$errors" ]; then
    cat "$errors"
    echo "$page: the formatter warned"
    exit 1
fi
case $text in
NAME*|*"
NAME"*) ;;
*) echo "$page: no NAME section in the rendered page"; exit 1 ;;
esac
