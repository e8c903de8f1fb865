#!/usr/bin/env bash
# The Node.js the front end's toolchain runs on. The Node on PATH is used as it is when it meets
# ui/package.json's engines; otherwise the Node and npm pinned in scripts/node.lock are unpacked
# into build-tools/node and put first on PATH. Tarballs are kept in build-tools/cache and each is
# checked against its pinned sha512 before anything in it is unpacked, so nothing unchecked runs.
#
# Usage: scripts/ui-node.sh run COMMAND [ARG...]  COMMAND with the chosen Node (and its npm) on PATH
#        scripts/ui-node.sh ensure                unpack the pinned Node if the one on PATH is too old
#        scripts/ui-node.sh fetch ROLE            fetch one entry of the lock into the cache and check it
#        scripts/ui-node.sh unpack ROLE DIR       the same, then unpack it into DIR
#        scripts/ui-node.sh satisfies [VERSION]   whether VERSION (default: the Node on PATH) is enough
# NODE_LOCK, NODE_TOOLS_DIR and NODE_CACHE_DIR move the lock, build-tools and the cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lock=${NODE_LOCK:-$root/scripts/node.lock}
tools=${NODE_TOOLS_DIR:-$root/build-tools}
cache=${NODE_CACHE_DIR:-$tools/cache}
pinned=$tools/node

fail() { echo "ui-node: $*" >&2; exit 1; }

# Written for any Node a distribution may still ship, hence the old syntax. Understands the
# clause forms the engines use ("^X.Y.Z", ">=X.Y.Z", joined by "||") and refuses any other,
# so that a new form cannot silently pass or fail every Node. Exit 0 met, 1 not met, 2 unreadable.
satisfies_js='
var fs = require("fs");
var range = ((JSON.parse(fs.readFileSync(process.argv[1], "utf8")).engines || {}).node || "");
var have = (process.argv[2] || process.versions.node).replace(/^v/, "").split(".").map(Number);
function compare(a, b) { for (var i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1; return 0; }
var clauses = range.split("||");
var met = false;
for (var i = 0; i < clauses.length; i++) {
  var m = /^\s*(\^|>=)(\d+)\.(\d+)\.(\d+)\s*$/.exec(clauses[i]);
  if (!m || (m[1] === "^" && m[2] === "0")) { console.error("ui-node: cannot read the engines clause \"" + clauses[i] + "\" of " + process.argv[1]); process.exit(2); }
  var want = [+m[2], +m[3], +m[4]];
  if (have.length !== 3 || have.some(isNaN)) continue;
  if (compare(have, want) >= 0 && (m[1] === ">=" || have[0] === want[0])) met = true;
}
process.exit(met ? 0 : 1);
'

# Exit 0 when the given node binary (default: node on PATH) meets the engines, 1 when it does not
# or cannot run; an unreadable range ends the script, as guessing would pick the wrong Node.
node_meets() {
  local node=${1:-node} asked=${2:-}
  command -v "$node" >/dev/null 2>&1 || return 1
  local status=0
  "$node" -e "$satisfies_js" "$root/ui/package.json" $asked || status=$?
  [ $status -eq 2 ] && exit 2
  return $status
}

# Sets name, version and integrity from the lock's line for a role.
read_entry() {
  local role=$1 line
  line=$(awk -v r="$role" '$1 == r { print $2, $3, $4; exit }' "$lock")
  [ -n "$line" ] || fail "$lock has no entry for $role"
  read -r name version integrity <<<"$line"
  [[ $integrity =~ ^sha512-[A-Za-z0-9+/]{86}==$ ]] || fail "$lock pins $name@$version without a sha512 integrity"
}

# The registry's integrity is standard base64 of the digest; sha512sum gives hex.
integrity_matches() {
  local file=$1 sri=$2 want got
  want=$(printf '%s' "${sri#sha512-}" | base64 -d 2>/dev/null | od -An -v -tx1 | tr -d ' \n') || return 1
  [ ${#want} -eq 128 ] || return 1
  got=$(sha512sum "$file" | cut -d' ' -f1)
  [ "$want" = "$got" ]
}

# npm pack goes through npm's own registry settings (mirrors, proxies). It runs under the pinned
# Node once that is there, else under whatever npm the system has: Debian 12's npm 9 on Node 18
# can still fetch a tarball. A private npm cache keeps the download out of the home folder.
fetch_tarball() {
  local file=$cache/$name-$version.tgz
  [ -f "$file" ] && return 0
  mkdir -p "$cache"
  local tmp
  tmp=$(mktemp -d "$cache/.fetch.XXXXXX")
  local path=$PATH
  [ -x "$pinned/bin/npm" ] && path=$pinned/bin:$PATH
  PATH=$path command -v npm >/dev/null 2>&1 ||
    { rm -rf "$tmp"; fail "npm is needed to fetch $name@$version (scripts/install-deps.sh installs it)"; }
  echo "ui-node: fetching $name@$version" >&2
  if ! (cd "$tmp" && PATH=$path npm pack "$name@$version" --pack-destination "$tmp" --cache "$tmp/npm-cache" \
          --loglevel=error --no-audit --no-fund >/dev/null); then
    rm -rf "$tmp"
    fail "could not fetch $name@$version from the npm registry"
  fi
  mv "$tmp/$name-$version.tgz" "$file"
  rm -rf "$tmp"
}

# Leaves a role's tarball in the cache once it matches its pinned digest; one that does not is
# removed, so that the next run fetches it anew.
fetch_checked() {
  read_entry "$1"
  fetch_tarball
  file=$cache/$name-$version.tgz
  if ! integrity_matches "$file" "$integrity"; then
    rm -f "$file"
    fail "$name@$version does not match its integrity in $lock; the tarball was removed and nothing was unpacked"
  fi
}

# Unpacks the package's contents (without the tarball's "package/" folder) into dir; a failed
# check leaves no dir behind.
unpack_entry() {
  local role=$1 dir=$2 file
  fetch_checked "$role"
  mkdir -p "$dir"
  tar -xzf "$file" -C "$dir" --strip-components=1 --no-same-owner ||
    { rm -rf "$dir"; fail "could not unpack $file"; }
}

pinned_stamp() { awk '$1 == "node" || $1 == "npm"' "$lock"; }

pinned_ready() {
  [ -x "$pinned/bin/node" ] && [ -f "$pinned/.lock" ] && [ "$(cat "$pinned/.lock")" = "$(pinned_stamp)" ]
}

# Under a lock, as two make runs may start at once; the folder appears whole or not at all.
install_pinned() {
  mkdir -p "$tools"
  (
    flock 9
    pinned_ready && exit 0
    tmp=$(mktemp -d "$tools/.node.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    unpack_entry node "$tmp/node"
    unpack_entry npm "$tmp/node/lib/node_modules/npm"
    ln -s ../lib/node_modules/npm/bin/npm-cli.js "$tmp/node/bin/npm"
    ln -s ../lib/node_modules/npm/bin/npx-cli.js "$tmp/node/bin/npx"
    node_meets "$tmp/node/bin/node" || fail "the pinned Node $("$tmp/node/bin/node" --version) does not meet ui/package.json's engines"
    pinned_stamp >"$tmp/node/.lock"
    rm -rf "$pinned"
    mv "$tmp/node" "$pinned"
    echo "ui-node: $(node --version 2>/dev/null || echo "no Node") on PATH is older than the front end needs; using $("$pinned/bin/node" --version) in $pinned" >&2
  ) 9>"$tools/.node-install.lock" || exit 1
}

# Leaves PATH as it is when its Node is enough, else puts the pinned one first.
choose_node() {
  node_meets && return 0
  pinned_ready || install_pinned
  PATH=$pinned/bin:$PATH
  export PATH
}

case "${1:-}" in
  run)
    shift
    [ $# -gt 0 ] || fail "run needs a command"
    choose_node
    exec "$@"
    ;;
  ensure) choose_node ;;
  fetch)
    [ $# -eq 2 ] || fail "usage: ui-node.sh fetch ROLE"
    fetch_checked "$2"
    ;;
  unpack)
    [ $# -eq 3 ] || fail "usage: ui-node.sh unpack ROLE DIR"
    [ ! -e "$3" ] || fail "$3 exists already"
    unpack_entry "$2" "$3"
    ;;
  satisfies) node_meets node "${2:-}" ;;
  *) fail "usage: ui-node.sh run COMMAND [ARG...] | ensure | fetch ROLE | unpack ROLE DIR | satisfies [VERSION]" ;;
esac
