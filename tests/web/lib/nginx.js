'use strict';
// Serves a web build on 127.0.0.1 with Debian's nginx, configured by
// scripts/web-nginx-conf.sh (cross-origin isolation headers, the build's
// precompressed .gz copies, no caching), in a temporary folder of its own.
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');

const CONF_SCRIPT = path.join(__dirname, '..', '..', '..', 'scripts', 'web-nginx-conf.sh');
const NGINX = process.env.GAME_NGINX || '/usr/sbin/nginx';
const START_TIMEOUT_MS = 10000;

function FreePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function Accepting(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => socket.end(() => resolve(true)));
    socket.once('error', () => resolve(false));
  });
}

// Starts serving `root`; resolves to { url, close(), takeServed() }, where
// takeServed() lists the files sent since its last call with their bytes on the wire.
async function Serve(root) {
  if (!fs.existsSync(NGINX)) throw new Error(`no nginx at ${NGINX} (apt-get install nginx)`);
  root = path.resolve(root);
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'web-test-nginx-'));
  const port = await FreePort();
  const conf = spawnSync(CONF_SCRIPT, [root, String(port), prefix], { encoding: 'utf8' });
  if (conf.status !== 0) throw new Error(`${CONF_SCRIPT} failed: ${conf.stderr}`);
  fs.writeFileSync(path.join(prefix, 'nginx.conf'), conf.stdout);
  // -e: its first log line (before the configuration is read) goes there too, not to /var/log.
  const child = spawn(NGINX, ['-p', prefix, '-e', path.join(prefix, 'error.log'), '-c', path.join(prefix, 'nginx.conf')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((r) => child.once('exit', r));
  const end = Date.now() + START_TIMEOUT_MS;
  while (!(await Accepting(port))) {
    if (child.exitCode !== null || Date.now() > end) {
      child.kill('SIGKILL');
      const log = fs.existsSync(path.join(prefix, 'error.log')) ? fs.readFileSync(path.join(prefix, 'error.log'), 'utf8') : '';
      throw new Error(`nginx did not serve on 127.0.0.1:${port}: ${stderr}${log}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  const accessLog = path.join(prefix, 'access.log');
  let readUpTo = 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    takeServed: () => {
      if (!fs.existsSync(accessLog)) return [];
      const text = fs.readFileSync(accessLog, 'utf8');
      const fresh = text.slice(readUpTo);
      readUpTo = text.length;
      return fresh.split('\n').filter(Boolean).map((line) => {
        const [uri, bytes] = line.split(' ');
        const name = uri.replace(/^\//, '') || 'index.html';
        return { name: name.endsWith('/') ? name + 'index.html' : name, bytes: Number(bytes) };
      });
    },
    close: async () => {
      child.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 3000))]);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      fs.rmSync(prefix, { recursive: true, force: true });
    },
  };
}

module.exports = { Serve };
