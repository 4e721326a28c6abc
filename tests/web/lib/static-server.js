'use strict';
// A static file server for build-web on 127.0.0.1, with the headers the
// threaded build needs (cross-origin isolation) and no caching, so a reload
// fetches what the test just built. Optionally gzip-encodes like a
// production server would, sending the build's .gz copies (the figures
// script measures with it).
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.ico': 'image/x-icon',
};

// Resolves a request path inside `root`; null for anything outside it.
function Resolve(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch (e) {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

// Starts serving `root`; resolves to { url, close(), bytesSent() }.
function Serve(root, { gzip = false } = {}) {
  root = path.resolve(root);
  let sent = 0;
  const served = new Map();  // path -> bytes sent for it, last time
  const server = http.createServer((req, res) => {
    const headers = {
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': 'no-store',
    };
    let file = Resolve(root, req.url === '/' ? '/index.html' : req.url);
    if (file && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, headers);
      return res.end();
    }
    if (!file || !fs.existsSync(file)) {
      res.writeHead(404, headers);
      return res.end('not found');
    }
    let body = fs.readFileSync(file);
    headers['Content-Type'] = TYPES[path.extname(file)] || 'application/octet-stream';
    if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      // The build's precompressed copy (gzip -9) where there is one, as a production server sends it.
      body = fs.existsSync(file + '.gz') ? fs.readFileSync(file + '.gz') : zlib.gzipSync(body, { level: 6 });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    sent += body.length;
    served.set(path.relative(root, file), body.length);
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        bytesSent: () => sent,
        // The files sent since the last call, with their bytes on the wire.
        takeServed: () => {
          const list = [...served.entries()].map(([name, bytes]) => ({ name, bytes }));
          served.clear();
          return list;
        },
        close: () =>
          new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections();
          }),
      });
    });
  });
}

module.exports = { Serve, Resolve };
