'use strict';
// Shared harness of the chat conformance scenarios: starts a devserver of its own
// (--port 0 --test-endpoints --seed demo), signs demo users in through the account
// server, connects the official stream-chat SDK to it, and offers small assertions.

const { spawn } = require('child_process');
const readline = require('readline');
const { StreamChat } = require('stream-chat');

function fail(message) {
  throw new Error(message);
}

function check(condition, message) {
  if (!condition) fail(message);
}

function equal(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) fail(`${what}: expected ${e}, got ${a}`);
}

async function startDevserver(extraArgs = []) {
  const binary = process.argv[2];
  if (!binary) fail('usage: node <scenario>.js <path to korvi-devserver>');
  const proc = spawn(binary, ['--port', '0', '--test-endpoints', '--seed', 'demo', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  proc.stderr.on('data', (chunk) => { stderr += chunk; });
  const server = { proc, users: {}, stderr: () => stderr };
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`devserver did not become ready\n${stderr}`)), 30000);
    proc.on('exit', (code) => reject(new Error(`devserver exited early with ${code}\n${stderr}`)));
    readline.createInterface({ input: proc.stdout }).on('line', (line) => {
      let m;
      if ((m = /^listening on (\S+)/.exec(line))) server.baseUrl = m[1];
      else if ((m = /^api key (\S+)/.exec(line))) server.apiKey = m[1];
      else if ((m = /^demo user (\S+) (\S+) (\S+)/.exec(line))) server.users[m[1]] = { password: m[2], role: m[3] };
      else if (line === 'ready') { clearTimeout(timer); resolve(); }
    });
  });
  server.stop = () => { proc.removeAllListeners('exit'); proc.kill('SIGKILL'); };
  return server;
}

// The account record of a demo user ("userId", "cT" chat token, ...).
async function login(server, username) {
  const body = new URLSearchParams({ username, password: server.users[username].password });
  const response = await fetch(`${server.baseUrl}/api/v1/user/auth`, { method: 'POST', body });
  const json = await response.json();
  check(json.success, `login of ${username} failed: ${JSON.stringify(json)}`);
  return json.user;
}

function newClient(server) {
  return new StreamChat(server.apiKey, { baseURL: server.baseUrl, allowServerSideConnect: true, timeout: 10000 });
}

// A connected SDK client for a demo user; client.userID is the chat id.
async function connect(server, username) {
  const record = await login(server, username);
  const client = newClient(server);
  await client.connectUser({ id: String(record.userId), name: username }, record.cT);
  return client;
}

// The error object of a refused connectUser ({code, StatusCode, message}).
async function connectRefusal(server, userId, token) {
  const client = newClient(server);
  try {
    await client.connectUser({ id: userId }, token);
  } catch (error) {
    return JSON.parse(error.message);
  }
  await client.disconnectUser();
  return fail(`connectUser of ${userId} succeeded, expected a refusal`);
}

// Resolves with the next event of `type` (matching `predicate`) that `client` receives.
function nextEvent(client, type, predicate = () => true, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      subscription.unsubscribe();
      reject(new Error(`no ${type} event for ${client.userID} within ${timeoutMs} ms`));
    }, timeoutMs);
    const subscription = client.on(type, (event) => {
      if (!predicate(event)) return;
      clearTimeout(timer);
      subscription.unsubscribe();
      resolve(event);
    });
  });
}

// Checks that no `type` event arrives within `ms`.
async function noEvent(client, type, predicate = () => true, ms = 700) {
  let seen = null;
  const subscription = client.on(type, (event) => { if (predicate(event)) seen = event; });
  await new Promise((r) => setTimeout(r, ms));
  subscription.unsubscribe();
  check(!seen, `${client.userID} unexpectedly received ${type}: ${JSON.stringify(seen)}`);
}

// Awaits a promise that must fail with the service's error `code` (and HTTP `status`).
async function expectError(promise, code, status, what) {
  try {
    await promise;
  } catch (error) {
    if (error.code !== code) fail(`${what}: expected error code ${code}, got ${error.code} (${error.message})`);
    if (status !== undefined && error.status !== status && error.response?.status !== status)
      fail(`${what}: expected HTTP ${status}, got ${error.status} (${error.message})`);
    return error;
  }
  fail(`${what}: succeeded, expected error code ${code}`);
}

async function testCall(server, method, path, body) {
  const response = await fetch(`${server.baseUrl}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  check(response.ok, `${method} ${path}: ${response.status} ${JSON.stringify(json)}`);
  return json;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs a scenario: starts the devserver, hands it over, reports, stops everything.
function run(name, scenario, extraArgs) {
  (async () => {
    let server;
    const clients = [];
    try {
      server = await startDevserver(extraArgs);
      await scenario(server, clients);
      console.log(`${name}: ok`);
      process.exitCode = 0;
    } catch (error) {
      console.error(`${name}: FAILED: ${error.stack || error}`);
      if (server) console.error(`--- devserver stderr ---\n${server.stderr()}`);
      process.exitCode = 1;
    } finally {
      await Promise.allSettled(clients.map((c) => c.disconnectUser()));
      if (server) server.stop();
      setTimeout(() => process.exit(process.exitCode), 100);
    }
  })();
}

module.exports = { check, equal, fail, connect, connectRefusal, login, newClient, nextEvent, noEvent, expectError, testCall, sleep, run };
