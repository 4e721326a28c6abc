#!/usr/bin/env bash
# Prints an nginx configuration that serves a web build on 127.0.0.1, for
# Debian's nginx run as `nginx -p PREFIX -c CONF` (no daemon, one process,
# every file it writes under PREFIX):
#   scripts/web-nginx-conf.sh ROOT PORT PREFIX
# The cross-origin isolation headers let a threaded build use
# SharedArrayBuffer; the build's precompressed .gz copies are sent to browsers
# that take gzip; no caching, so a reload fetches what was just built. The
# access log names each file and the bytes sent for it ("/game.wasm 123").
set -euo pipefail
root="${1:?usage: $0 ROOT PORT PREFIX}"
port="${2:?usage: $0 ROOT PORT PREFIX}"
prefix="${3:?usage: $0 ROOT PORT PREFIX}"
cat <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events { worker_connections 256; }
http {
  types {
    text/html html;
    text/javascript js mjs;
    application/wasm wasm;
    application/octet-stream data;
    application/json json;
    application/manifest+json webmanifest;
    image/png png;
    text/css css;
  }
  default_type application/octet-stream;
  charset utf-8;
  charset_types text/javascript application/json;
  log_format served '\$uri \$body_bytes_sent';
  access_log $prefix/access.log served;
  client_body_temp_path $prefix/client_body;
  proxy_temp_path $prefix/proxy;
  fastcgi_temp_path $prefix/fastcgi;
  uwsgi_temp_path $prefix/uwsgi;
  scgi_temp_path $prefix/scgi;
  sendfile on;
  gzip_static on;
  server {
    listen 127.0.0.1:$port;
    root $root;
    index index.html;
    add_header Cross-Origin-Opener-Policy same-origin always;
    add_header Cross-Origin-Embedder-Policy require-corp always;
    add_header Cross-Origin-Resource-Policy same-origin always;
    add_header Cache-Control no-store always;
    location / { limit_except GET { deny all; } }
  }
}
CONF
