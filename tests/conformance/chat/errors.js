'use strict';
// Malformed requests get the service's error shape and status, and the devserver keeps
// serving: a batch of bad calls, then a valid one through the SDK.

const fs = require('fs');
const os = require('os');
const path = require('path');
const lib = require('./lib');

const config = path.join(os.tmpdir(), `korvi-chat-errors-${process.pid}.json`);
fs.writeFileSync(config, JSON.stringify({ max_body_bytes: 1024 * 1024, chat: { max_message_length: 100 } }));
process.on('exit', () => fs.rmSync(config, { force: true }));

lib.run('chat errors', async (server, clients) => {
  const alice = await lib.login(server, 'alice');
  const call = async (method, route, { body, raw, query = {} } = {}) => {
    const params = new URLSearchParams({ api_key: server.apiKey, user_id: String(alice.userId), ...query });
    const response = await fetch(`${server.baseUrl}${route}?${params}`, {
      method,
      headers: { Authorization: alice.cT, 'stream-auth-type': 'jwt', 'Content-Type': 'application/json' },
      body: raw !== undefined ? raw : body === undefined ? undefined : JSON.stringify(body),
    });
    return { status: response.status, body: await response.json() };
  };
  const cases = [
    ['bad JSON', 'POST', '/channels', { raw: '{"filter_conditions": ' }, 400, 4],
    ['body not an object', 'POST', '/channels', { raw: '[1, 2]' }, 400, 4],
    ['limit of the wrong type', 'POST', '/channels', { body: { limit: 'ten' } }, 400, 4],
    ['limit over the maximum', 'POST', '/channels', { body: { limit: 31 } }, 400, 4],
    ['filter of the wrong type', 'POST', '/channels', { body: { filter_conditions: [] } }, 400, 4],
    ['unsupported operator', 'POST', '/channels', { body: { filter_conditions: { name: { $regex: 'a' } } } }, 400, 4],
    ['$in without a list', 'POST', '/channels', { body: { filter_conditions: { members: { $in: 'x' } } } }, 400, 4],
    ['bad sort', 'POST', '/channels', { body: { sort: [{ field: 'created_at', direction: 2 }] } }, 400, 4],
    ['payload that is not JSON', 'GET', '/users', { query: { payload: '{oops' } }, 400, 4],
    ['unknown channel type', 'POST', '/channels/nosuchtype/x/query', { body: {} }, 400, 4],
    ['unknown channel', 'POST', '/channels/messaging/no-such-channel/message', { body: { message: { text: 'hi' } } }, 404, 16],
    ['unknown message', 'GET', '/messages/no-such-message', {}, 404, 16],
    ['message of the wrong type', 'POST', '/channels/messaging/general/message', { body: { message: 'hi' } }, 400, 4],
    ['text of the wrong type', 'POST', '/channels/messaging/general/message', { body: { message: { text: 5 } } }, 400, 4],
    ['message too long', 'POST', '/channels/messaging/general/message', { body: { message: { text: 'x'.repeat(101) } } }, 400, 20],
    ['empty message', 'POST', '/channels/messaging/general/message', { body: { message: { text: '  ' } } }, 400, 4],
    ['attachments not objects', 'POST', '/channels/messaging/general/message', { body: { message: { text: 'a', attachments: [1] } } }, 400, 4],
    ['upload that is not multipart', 'POST', '/channels/messaging/general/image', { raw: 'abc' }, 400, 4],
    ['body over the size limit', 'POST', '/channels', { raw: `{"x":"${'y'.repeat(1100 * 1024)}"}` }, 413, 22],
    ['unknown endpoint', 'GET', '/channels/messaging/general/nothing-here', {}, 404, 16],
    ['wrong method', 'PUT', '/channels', { body: {} }, 405, 4],
  ];
  for (const [what, method, route, options, status, code] of cases) {
    const r = await call(method, route, options);
    lib.equal([r.status, r.body.code, r.body.StatusCode], [status, code, status], what);
    for (const field of ['message', 'duration', 'more_info', 'details'])
      lib.check(field in r.body, `${what}: error body lacks ${field}: ${JSON.stringify(r.body)}`);
  }

  // Still serving: the SDK connects and queries as usual.
  const client = await lib.connect(server, 'alice');
  clients.push(client);
  const channels = await client.queryChannels({ members: { $in: [client.userID] } });
  lib.check(channels.length > 0, 'a valid query after the bad ones');
}, ['--config', config]);
