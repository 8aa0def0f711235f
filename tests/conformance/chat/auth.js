'use strict';
// Connecting and authenticating: the first health.check with connection_id and "me",
// the heartbeat answer, and the service's errors for bad tokens, unknown users, a
// wrong api_key and a token used to act as someone else.

const lib = require('./lib');

lib.run('chat auth', async (server, clients) => {
  const alice = await lib.connect(server, 'alice');
  clients.push(alice);
  const health = alice.wsConnection;
  lib.check(alice._getConnectionID(), 'connectUser gave no connection_id');
  lib.check(Array.isArray(alice.user.mutes) && Array.isArray(alice.user.channel_mutes), 'me lacks mutes/channel_mutes');
  lib.equal(alice.user.role, 'user', 'role of alice');
  lib.check(alice.user.email === 'alice@demo.korvi.test', `me.email is ${alice.user.email}`);
  lib.check(health && health.isHealthy, 'socket is not healthy after connect');

  // A client ping is answered with a health.check on the same socket.
  const pong = lib.nextEvent(alice, 'health.check');
  health.ws.send(JSON.stringify([{ type: 'health.check', client_id: `${alice.userID}--ping` }]));
  const answer = await pong;
  lib.equal(answer.connection_id, alice._getConnectionID(), 'connection_id of the answered ping');

  // Tokens the service refuses, each with its own code, on the WebSocket handshake.
  const mint = async (claims) => (await lib.testCall(server, 'POST', '/_test/chat/token', claims)).token;
  const cases = [
    ['bad signature', { user_id: alice.userID, bad_signature: true }, 43],
    ['expired', { user_id: alice.userID, exp_in: -60 }, 40],
    ['not valid yet', { user_id: alice.userID, nbf_in: 3600 }, 41],
  ];
  for (const [what, claims, code] of cases) {
    const refusal = await lib.connectRefusal(server, alice.userID, await mint(claims));
    lib.equal(refusal.code, code, `code for a token that is ${what}`);
  }

  // A user that the chat service does not know gets code 16 on connect.
  const erin = await lib.login(server, 'erin');
  await lib.testCall(server, 'DELETE', `/_test/chat/users/${erin.userId}`);
  const refusal = await lib.connectRefusal(server, String(erin.userId), erin.cT);
  lib.equal(refusal.code, 16, 'code for a user that does not exist');

  // REST: wrong api_key, a token missing, and a token of bob acting as alice.
  const bob = await lib.login(server, 'bob');
  const rest = async (path, headers, query) => {
    const response = await fetch(`${server.baseUrl}${path}?${new URLSearchParams(query)}`, { headers });
    return { status: response.status, body: await response.json() };
  };
  const payload = JSON.stringify({ filter_conditions: {} });
  let r = await rest('/users', { Authorization: bob.cT }, { api_key: 'wrong', payload });
  lib.equal([r.status, r.body.code, r.body.StatusCode], [401, 2, 401], 'wrong api_key');
  r = await rest('/users', {}, { api_key: server.apiKey, payload });
  lib.equal([r.status, r.body.code], [401, 5], 'missing token');
  r = await rest('/users', { Authorization: bob.cT }, { api_key: server.apiKey, user_id: alice.userID, payload });
  lib.equal([r.status, r.body.code], [401, 5], 'bob\'s token with user_id of alice');
  for (const field of ['code', 'message', 'StatusCode', 'duration', 'more_info', 'details'])
    lib.check(field in r.body, `error body lacks ${field}: ${JSON.stringify(r.body)}`);

  // Bob's own client cannot change alice.
  const bobClient = await lib.connect(server, 'bob');
  clients.push(bobClient);
  await lib.expectError(bobClient.partialUpdateUser({ id: alice.userID, set: { name: 'Mallory' } }), 17, 403,
                        'bob updating alice');
});
