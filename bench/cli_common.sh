# Shared by the bench/cli_*.sh scripts: a throwaway profile and work folder, and ratios from
# hyperfine's JSON. Sourced, not run.

zenthor=${ZENTHOR:-build/bench/bin/zenthor}
[[ -x "$zenthor" ]] || { echo "bench: $zenthor not found (set ZENTHOR=path/to/zenthor)" >&2; exit 1; }
zenthor=$(realpath "$zenthor")

work=$(mktemp -d -t zenthor-bench-XXXXXX)
cleanup_hooks=()
cleanup() {
  for hook in "${cleanup_hooks[@]}"; do eval "$hook" || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The data folder, settings and hash cache of these runs live in the work folder.
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CONFIG_HOME=$HOME/.config
export TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
hash_cache=$XDG_DATA_HOME/ZenthorLauncher/hash-cache.json

# make_file PATH MIB: a file of random bytes.
make_file() {
  mkdir -p "$(dirname "$1")"
  head -c "$(($2 * 1024 * 1024))" /dev/urandom >"$1"
}

# A free TCP port on 127.0.0.1.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# ratio JSON: prints each command's mean and the first command's mean over the second's.
ratio() {
  python3 - "$1" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"  {r['command']}: mean {r['mean']:.3f} s (min {r['min']:.3f}, max {r['max']:.3f})")
print(f"  ratio {results[0]['command']} / {results[1]['command']}: "
      f"{results[0]['mean'] / results[1]['mean']:.2f}x")
PY
}
