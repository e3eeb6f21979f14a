#!/usr/bin/env bash
# Loopback file server beside nginx: requests per second for a 1 MB image over one keep-alive
# connection. nginx runs in the foreground on a free loopback port with a throw-away configuration.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/fileserver_bench"
if [ ! -x "$BENCH" ]; then
  cmake --build "$BUILD_DIR" --target fileserver_bench >/dev/null
fi

work="$(mktemp -d /tmp/ambermoor-fileserver-bench-XXXXXX)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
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
worker_processes 1;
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

echo "== loopback file server beside nginx (1 MB image, one keep-alive connection)"
"$BENCH" "$work/www/image.png" "$port" /image.png
