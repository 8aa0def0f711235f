// Starts korvi-devserver for one conformance script and offers what the scripts share:
// the printed port, api key and demo accounts, logins, tokens, the request log, checks.
'use strict';

const { spawn } = require('child_process');
const readline = require('readline');

async function startDevserver(binary) {
  if (!binary) throw new Error('usage: node <script> <path of korvi-devserver>');
  const child = spawn(binary, ['--port', '0', '--test-endpoints', '--seed', 'demo'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const server = { child, baseUrl: '', apiKey: '', demoUsers: {} };
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('devserver did not become ready:\n' + stderr)), 30000);
    child.on('exit', (code) => reject(new Error(`devserver exited early (${code}):\n${stderr}`)));
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      if (line.startsWith('listening on ')) server.baseUrl = line.slice(13).trim();
      else if (line.startsWith('api key ')) server.apiKey = line.slice(8).trim();
      else if (line.startsWith('demo user ')) {
        const [, , name, password, role] = line.split(' ');
        server.demoUsers[name] = { password, role };
      } else if (line.trim() === 'ready') {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  server.stop = () => child.kill('SIGKILL');
  return server;
}

async function http(server, method, path, { body, headers } = {}) {
  const response = await fetch(server.baseUrl + path, { method, body, headers });
  const text = await response.text();
  let json;
  try { json = JSON.parse(text); } catch { json = undefined; }
  return { status: response.status, json, text };
}

// Signs a demo account in on the account server; gives its record ("fT", "userId", ...).
async function login(server, username) {
  const account = server.demoUsers[username];
  if (!account) throw new Error(`no demo user ${username}`);
  const form = new URLSearchParams({ username, password: account.password, player_id: '' });
  const { json } = await http(server, 'POST', '/api/v1/user/auth', {
    body: form.toString(),
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  if (!json || !json.user || !json.user.fT) throw new Error(`login of ${username} failed: ${JSON.stringify(json)}`);
  return { ...json.user, id: String(json.user.userId) };
}

async function testToken(server, userId) {
  const { json } = await http(server, 'GET', `/_test/feeds/token?user_id=${encodeURIComponent(userId)}`);
  return json.token;
}

function check(condition, message) {
  if (!condition) throw new Error('check failed: ' + message);
}

function equal(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`check failed: ${message}\n  expected ${e}\n  actual   ${a}`);
}

// Runs named steps in order; the first failure ends the script with a clear message.
async function run(binary, steps) {
  const server = await startDevserver(binary);
  const context = { server };
  let current = '';
  try {
    for (const [name, step] of steps) {
      current = name;
      await step(context);
      console.log(`ok - ${name}`);
    }
  } catch (error) {
    console.error(`not ok - ${current}: ${error.stack || error}`);
    process.exitCode = 1;
  } finally {
    server.stop();
  }
}

module.exports = { startDevserver, http, login, testToken, check, equal, run };
