#!/usr/bin/env bash
# demo.sh BUILD_DIR: backs up a sample file through libvel to a stand-in
# Vaultrix server in a temporary directory, restores it, compares it byte
# for byte and deletes the piece again (sbtdrive's "test"). Prints what it
# does; the exit status is the driver's.
set -euo pipefail

build=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
for f in bin/sbtdrive bin/qeloconf bin/vaultrix-admin lib/libvel.so lib/libApiQX64.so; do
  [ -e "$build/$f" ] || { echo "demo: $build/$f is missing; build first" >&2; exit 2; }
done
work=$(mktemp -d /tmp/qelo-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
node=DEMONODE
first_password=demo-First-1
password=demo-Pw-42
root=$(cd "$(dirname "$0")/../.." && pwd)
say() { printf '== %s\n' "$*"; }
admin() { "$build/bin/vaultrix-admin" --store "$work/store" "$@"; }

say "stand-in server store in $work/store, node $node"
admin init
admin node add "$node" --password "$first_password"

say "client options of the stand-in library: $work/client.opt"
cat >"$work/client.opt" <<OPT
STOREDIR $work/store
NODENAME $node
PASSWORDACCESS prompt
OPT
sed 's/^/   /' "$work/client.opt"

say "options file of libvel: $work/qelo.opt"
mkdir -p "$work/log"
cat >"$work/qelo.opt" <<OPT
ZPMI_DIR $build/lib
ZPMI_LOG $work/log
ZPMI_ORC_DIR $build/catalogue
ZPMI_ORC_CONFIG $work/client.opt
QELO_FS demo
QELO_NODE $node
QELO_OWNER oracle
QELO_PSWDPATH $work
OPT
sed 's/^/   /' "$work/qelo.opt"

# The password file is the super-user's: qeloconf PASSWORD refuses anybody
# else while the node's password is kept in it.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=LD_LIBRARY_PATH)
say "qeloconf PASSWORD: the node's password changed on the server and written to $work/QELO.$node"
printf '%s\n' "$first_password" "$password" "$password" |
  LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "${as_root[@]}" \
    python3 "$root/tools/ptyanswer/ptyanswer.py" \
    "$build/bin/qeloconf" PASSWORD -QELO_OPTfile="$work/qelo.opt" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g; s/\r$//; s/^/   /'
[ -s "$work/QELO.$node" ] || { echo "demo: qeloconf PASSWORD wrote no password file" >&2; exit 1; }

say "sample file: $work/sample (3 MiB and a bit)"
head -c $((3 * 1048576 + 12345)) /dev/urandom >"$work/sample"

say "sbtdrive --block-size 262144 test $work/sample"
set +e
QELO_OPTFILE="$work/qelo.opt" LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  "$build/bin/sbtdrive" --block-size 262144 test "$work/sample"
status=$?
set -e

say "server activity log"
admin actlog | sed 's/^/   /'
# The options file's ZPMI_LOG names the error log; what goes wrong before
# the options are read lands in the installation directory's log instead.
install_dir=$(sed -n 's/^QELO_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
for log in "$work/log/qeloerror.log" "$install_dir/qeloerror.log"; do
  say "error log $log"
  if [ -s "$log" ]; then sed 's/^/   /' "$log"; else echo "   (no lines)"; fi
done
say "sbtdrive exit status $status"
exit $status
