#!/usr/bin/env bash
# The front end on Debian 12's own Node: with Node 18 first on PATH, `make ui-build test-ui` in a
# fresh copy of the front end must notice that Node is too old for the toolchain, unpack the
# pinned Node, install the packages under it, build the page and pass the unit tests. Before that,
# the two checks that decide it: which Node versions meet the engines, and that a tarball
# differing from its pinned digest is never unpacked. Tarballs come from the shared cache, so
# only a first run downloads.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ui_node=$root/scripts/ui-node.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_CACHE_DIR=${NODE_CACHE_DIR:-$root/build-tools/cache}
failures=0
failed() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
started=$SECONDS

# Versions against ui/package.json's engines: the bounds of each clause, and numeric order
# (a text comparison would put 9 above 20).
while read -r version expected; do
  if "$ui_node" satisfies "$version" 2>/dev/null; then got=yes; else got=no; fi
  [ "$got" = "$expected" ] || failed "Node $version meets the engines: expected $expected, got $got"
done <<'EOF'
18.20.8 no
9.0.0 no
20.18.9 no
20.19.0 yes
21.7.3 no
22.11.0 no
22.12.0 yes
23.11.1 no
24.0.0 yes
100.0.0 yes
24.0.0-pre no
EOF

# A small package stands in for the registry's: the lock pins its digest and the cache holds it,
# so nothing is fetched.
mkdir -p "$work/fixture/package/bin"
printf '#!/bin/sh\necho fixture\n' >"$work/fixture/package/bin/tool"
chmod +x "$work/fixture/package/bin/tool"
tar -czf "$work/fixture.tgz" -C "$work/fixture" package
printf '#!/bin/sh\necho tampered\n' >"$work/fixture/package/bin/tool"
tar -czf "$work/tampered.tgz" -C "$work/fixture" package
base64_digest() { printf "$("$1" "$2" | cut -d' ' -f1 | sed 's/../\\x&/g')" | base64 -w0; }
digest=$(base64_digest sha512sum "$work/fixture.tgz")
sha1=$(base64_digest sha1sum "$work/fixture.tgz")
while read -r case pin tamper expected; do
  dir=$work/tamper/$case
  mkdir -p "$dir/cache"
  cp "$work/fixture.tgz" "$dir/cache/fixture-1.0.0.tgz"
  case $tamper in
    swap) cp "$work/tampered.tgz" "$dir/cache/fixture-1.0.0.tgz" ;;
    truncate) truncate -s -10 "$dir/cache/fixture-1.0.0.tgz" ;;
  esac
  case $pin in
    sha512) pin="sha512-$digest" ;;
    sha1) pin="sha1-$sha1" ;;
  esac
  echo "fixture fixture 1.0.0 $pin" >"$dir/lock"
  if NODE_LOCK=$dir/lock NODE_CACHE_DIR=$dir/cache "$ui_node" unpack fixture "$dir/out" 2>"$dir/err"; then
    got=unpacked
  else
    got=refused
  fi
  if [ "$got" != "$expected" ]; then
    failed "$case: expected $expected, got $got ($(cat "$dir/err"))"
  elif [ "$got" = refused ] && [ -e "$dir/out" ]; then
    failed "$case: refused, but unpacked all the same"
  elif [ "$tamper" != none ] && [ -e "$dir/cache/fixture-1.0.0.tgz" ]; then
    failed "$case: the tarball that failed its check stays in the cache"
  elif [ "$got" = unpacked ] && [ "$("$dir/out/bin/tool" 2>&1)" != fixture ]; then
    failed "$case: unpacked, but the package's contents are not there"
  fi
done <<'EOF'
intact sha512 none unpacked
other-contents sha512 swap refused
truncated sha512 truncate refused
weaker-digest sha1 none refused
EOF

# Fetched before Node 18 goes first on PATH: the system's npm need not run on it.
"$ui_node" fetch node
"$ui_node" fetch npm
"$ui_node" unpack old-node "$work/old-node"
old=$("$work/old-node/bin/node" --version)
[ "$old" = v18.20.8 ] || failed "the old Node reports $old"
if PATH=$work/old-node/bin:$PATH "$ui_node" satisfies; then failed "Node $old passes for new enough"; fi

# A fresh copy without node_modules, as a new checkout has it; the worktree's own stay untouched.
# The unit tests hold the catalogue against the record words of the core, so its list comes too.
mkdir -p "$work/repo"
tar -C "$root" --exclude=ui/node_modules --exclude=ui/dist --exclude=ui/test-results -cf - \
  Makefile mk scripts ui src/records/enum_texts.hpp | tar -C "$work/repo" -xf -
if ! PATH=$work/old-node/bin:$PATH make --no-print-directory -C "$work/repo" ui-build test-ui; then
  failed "make ui-build test-ui with Node $old first on PATH"
fi
[ -f "$work/repo/ui/dist/index.html" ] || failed "the page was not built"
pinned=$(awk '$1 == "node" { print "v" $3 }' "$root/scripts/node.lock")
used=$("$work/repo/build-tools/node/bin/node" --version 2>/dev/null || echo none)
[ "$used" = "$pinned" ] || failed "the pinned Node in the copy is $used, expected $pinned"

if [ $failures -gt 0 ]; then
  echo "old Node test: $failures check(s) failed" >&2
  exit 1
fi
echo "old Node test passed in $((SECONDS - started)) s: Node $old on PATH, the front end ran on $used"
