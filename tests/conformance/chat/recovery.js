'use strict';
// Test faults for clients' reconnect and recovery: a dropped socket that the SDK
// reconnects and recovers, REST calls failing with 5xx, WebSocket frames dropped or
// held back, and the server's own heartbeat.

const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./lib');

const config = path.join(os.tmpdir(), `korvi-chat-recovery-${process.pid}.json`);
fs.writeFileSync(config, JSON.stringify({ chat: { health_check_seconds: 1 } }));
process.on('exit', () => fs.rmSync(config, { force: true }));

lib.run('chat recovery', async (server, clients) => {
  const alice = await lib.connect(server, 'alice');
  const bob = await lib.connect(server, 'bob');
  clients.push(alice, bob);
  const general = alice.channel('messaging', 'general');
  await general.watch();
  const asBob = bob.channel('messaging', 'general');
  await asBob.watch();
  const fromBob = (text) => lib.nextEvent(alice, 'message.new', (e) => e.message.text === text, 8000);

  // The server pushes health checks by itself (every second with this config).
  await lib.nextEvent(alice, 'health.check', () => true, 2500);

  // A dropped socket: the SDK reconnects, re-queries its channels and recovers.
  const firstConnection = alice._getConnectionID();
  const recovered = lib.nextEvent(alice, 'connection.recovered', () => true, 15000);
  const dropped = await lib.testCall(server, 'POST', '/_test/chat/drop', { user_id: alice.userID, code: 4000 });
  lib.equal(dropped.dropped, 1, 'sockets dropped');
  await recovered;
  lib.check(alice._getConnectionID() !== firstConnection, 'a new connection after the drop');
  const after = fromBob('after the reconnect');
  await asBob.sendMessage({ text: 'after the reconnect' });
  await after;

  // REST failures: the next call fails with the injected status in the service's shape.
  await lib.testCall(server, 'POST', '/_test/chat/rest_failures', { count: 1, status: 503 });
  const error = await lib.expectError(alice.queryChannels({ cid: general.cid }), -1, 503, 'injected REST failure');
  lib.check(/StreamChat error code -1/.test(error.message), error.message);
  await alice.queryChannels({ cid: general.cid });

  // One dropped frame: heartbeats pass meanwhile (they are not counted), the first
  // message never arrives, the second does.
  await lib.testCall(server, 'POST', '/_test/chat/frames', { user_id: alice.userID, count: 1, mode: 'drop' });
  await lib.nextEvent(alice, 'health.check', () => true, 2500);
  const lost = lib.noEvent(alice, 'message.new', (e) => e.message.text === 'lost', 1000);
  await asBob.sendMessage({ text: 'lost' });
  await lost;
  const kept = fromBob('kept');
  await asBob.sendMessage({ text: 'kept' });
  await kept;

  // Held-back frames arrive late and in order.
  await lib.testCall(server, 'POST', '/_test/chat/frames', { user_id: alice.userID, count: 1, mode: 'delay', delay_ms: 800 });
  await lib.nextEvent(alice, 'health.check', () => true, 2500);
  const order = [];
  const subscription = alice.on('message.new', (e) => order.push(e.message.text));
  const started = Date.now();
  const second = fromBob('second');
  await asBob.sendMessage({ text: 'first' });
  await asBob.sendMessage({ text: 'second' });
  await second;
  subscription.unsubscribe();
  lib.check(Date.now() - started >= 700, 'the delayed frame was held back');
  lib.equal(order, ['first', 'second'], 'order of held-back frames');

  const connections = await lib.testCall(server, 'GET', `/_test/chat/connections?user_id=${alice.userID}`);
  lib.equal(connections.connections[0].watching.includes(general.cid), true, 'the recovered connection watches again');
}, ['--config', config]);
