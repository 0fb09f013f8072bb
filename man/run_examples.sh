#!/bin/sh
# run_examples.sh MAN ZUMGRADE ZUMDUMP SAMPLE_MAKER PAGE:WHERE...
#
# Runs every example of the rendered manual PAGE that pipes into jq, as a reader would type it,
# in a directory of sample data: WHERE "before" is one that zumgrade has not converted yet, "after"
# one that it has. The old node file of both has 7 bytes at its end that make no node, so that
# the examples about damage have some to show. Fails when an example ends with a status other
# than 0, writes to standard error, or prints nothing. Exits 77 (skipped) without jq.
set -u
man=$1 zumgrade=$2 zumdump=$3 maker=$4
shift 4
command -v jq >/dev/null 2>&1 || { echo "jq is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$zumgrade" "$work/bin/zumgrade"
ln -s "$zumdump" "$work/bin/zumdump"
for where in before after; do
    "$maker" --seed 3 --areas 30 --nodes 30 "$work/$where" >/dev/null || exit 1
    printf '\000\000\000\000\000\000\000' >>"$work/$where/ZUMEK.NOD"
done
(cd "$work/after" && "$zumgrade" >/dev/null 2>&1) || { echo "the sample data did not convert"; exit 1; }

failed=0
examples=0
for page_and_place in "$@"; do
    page=${page_and_place%:*}
    where=${page_and_place##*:}
    MANWIDTH=200 "$man" -E UTF-8 -P cat -l "$page" 2>/dev/null | sed -n 's/^ *\$ \(.*| *jq .*\)$/\1/p' >"$work/examples"
    while IFS= read -r example; do
        examples=$((examples + 1))
        if (cd "$work/$where" && PATH="$work/bin:$PATH" sh -c "$example" >"$work/out" 2>"$work/err"); then
            status=0
        else
            status=$?
        fi
        if [ "$status" -ne 0 ] || [ -s "$work/err" ] || [ ! -s "$work/out" ]; then
            echo "$page: the example failed (status $status): $example"
            cat "$work/err"
            failed=1
        else
            echo "$page: ran: $example"
            head -3 "$work/out"
        fi
    done <"$work/examples"
done
[ "$examples" -gt 0 ] || { echo "no example that pipes into jq was found"; exit 1; }
exit "$failed"
