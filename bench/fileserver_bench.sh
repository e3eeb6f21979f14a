#!/usr/bin/env bash
# Loopback file server beside nginx: requests per second for a 1 MB image over one and over four keep-alive
# connections, measured by the project's own client and by an outside one (wrk). nginx runs in the
# foreground on a free loopback port with a throw-away configuration and as many workers as the file server
# has event loops (4).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/fileserver_bench"
if [ ! -x "$BENCH" ]; then
  cmake --build "$BUILD_DIR" --target fileserver_bench >/dev/null
fi

work="$(mktemp -d /tmp/ambermoor-fileserver-bench-XXXXXX)"
nginx_pid=""
serve_pid=""
cleanup() {
  for pid in $nginx_pid $serve_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/temp"
{ printf '\x89PNG\r\n\x1a\n'; head -c $((1024 * 1024 - 8)) /dev/urandom; } >"$work/www/image.png"
# nginx's workers may run as another user: let them read the file.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/image.png"

port="$("$BENCH" --free-port)"
cat >"$work/nginx.conf" <<EOF
worker_processes 4;
daemon off;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/temp/body;
  proxy_temp_path $work/temp/proxy;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  keepalive_timeout 60s;
  types { image/png png; }
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
EOF

nginx -e "$work/error.log" -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 1 50); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.1
done

echo "== loopback file server beside nginx (1 MB image, keep-alive), own client"
"$BENCH" "$work/www/image.png" "$port" /image.png

if ! command -v wrk >/dev/null; then
  echo "(wrk is missing: no outside client figures)"
  exit 0
fi
# Our server on its own, fed through a FIFO that stays open until the end.
mkfifo "$work/serve.in"
"$BENCH" --serve "$work/www/image.png" <"$work/serve.in" >"$work/serve.out" &
serve_pid=$!
exec 4>"$work/serve.in"
for _ in $(seq 1 50); do
  if [ -s "$work/serve.out" ]; then break; fi
  sleep 0.1
done
read -r our_port our_target <"$work/serve.out"

rate() {  # requests per second that wrk reaches with $1 connections on the address $2
  wrk -t "$1" -c "$1" -d 1s "$2" | awk '/^Requests\/sec:/ { print $2 }'
}
# Five rounds, the servers taking turns; the medians and the median of the rounds' ratios.
echo "== loopback file server beside nginx (1 MB image, keep-alive), wrk"
for c in 1 4; do
  rounds=""
  for _ in 1 2 3 4 5; do
    rounds+="$(rate "$c" "http://127.0.0.1:$our_port$our_target") $(rate "$c" "http://127.0.0.1:$port/image.png")"$'\n'
  done
  printf '%s' "$rounds" | awk -v c="$c" '
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[int((n + 1) / 2)]
    }
    NF == 2 { n++; o[n] = $1; t[n] = $2; r[n] = $1 / $2 }
    END { printf "%d connection(s): file server %.0f requests/s, nginx %.0f requests/s, ratio (file server / nginx) %.2f\n", c, median(o, n), median(t, n), median(r, n) }'
done
exec 4>&-
