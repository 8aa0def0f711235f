'use strict';
// Runs the chat operations of operations.json through the official stream-chat SDK
// against a running devserver and prints, for each, the requests the devserver logged
// (its /_test/requests record). Usage: node sdk_requests.js <config.json>
// The config names the server, the users (id, token) and the ids this run uses.

const fs = require('fs');
const path = require('path');
const { StreamChat } = require('stream-chat');

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const names = JSON.parse(fs.readFileSync(path.join(__dirname, 'operations.json'), 'utf8'));

async function testCall(method, route) {
  const response = await fetch(`${config.baseUrl}${route}`, { method });
  return response.json();
}

async function connect(user) {
  const client = new StreamChat(config.apiKey, { baseURL: config.baseUrl, allowServerSideConnect: true, timeout: 10000 });
  await client.connectUser({ id: user.id }, user.token);
  return client;
}

(async () => {
  const alice = await connect(config.alice);
  const admin = await connect(config.admin);
  const { alice: a, bob: b, carol: c } = config;
  const [m1, m2] = config.messageIds;
  const png = fs.readFileSync(config.imagePath);
  let channel;
  const ops = {
    'query channels': () => alice.queryChannels({ members: { $in: [a.id] } }, [{ last_message_at: -1 }],
                                                { limit: 30, offset: 0, presence: true }),
    'create and watch': async () => {
      channel = alice.channel('messaging', config.channelId, { name: 'Parity', members: [a.id, b.id] });
      await channel.watch();
    },
    'watch distinct': () => alice.channel('messaging', { members: [a.id, b.id] }).watch(),
    'query members page': () => channel.query({ members: { limit: 1, offset: 1 } }),
    'send message': () => channel.sendMessage({ id: m1, text: 'hello parity' }),
    'send reply': () => channel.sendMessage({ id: m2, text: 'a reply', parent_id: m1, show_in_channel: false }),
    'load older': () => channel.query({ messages: { limit: 30, id_lt: m1 } }),
    'replies': () => channel.getReplies(m1, { limit: 20 }),
    'get message': () => alice.getMessage(m1),
    'update message': () => alice.updateMessage({ id: m1, text: 'hello, edited', attachments: [] }),
    'partial update message': () => alice.partialUpdateMessage(m1, { set: { fe_shadowed: true }, unset: ['rawText'] }),
    'pin': () => alice.pinMessage(m1),
    'unpin': () => alice.unpinMessage(m1),
    'react': () => channel.sendReaction(m1, { type: 'like' }, { enforce_unique: true }),
    'unreact': () => channel.deleteReaction(m1, 'like'),
    'mark read': () => channel.markRead(),
    'typing': () => channel.keystroke(),
    'stop typing': () => channel.stopTyping(),
    'add members': () => channel.addMembers([c.id]),
    'remove members': () => channel.removeMembers([c.id]),
    'partial update channel': () => channel.updatePartial({ set: { public: true }, unset: ['session_permission'] }),
    'full update channel': () => channel.update({ name: 'Parity 2', image: 'http://img.example/p.png' }),
    'mute channel': () => channel.mute(),
    'unmute channel': () => channel.unmute(),
    'ban member': () => channel.banUser(b.id, {}),
    'unban member': () => channel.unbanUser(b.id),
    'shadow ban member': () => channel.shadowBan(b.id, {}),
    'remove shadow ban member': () => channel.removeShadowBan(b.id),
    'search text': () => alice.search({ members: { $in: [a.id] } }, 'parity', { limit: 5, sort: [{ created_at: -1 }] }),
    'search filter': () => alice.search({ cid: { $in: [channel.cid] } }, { text: { $autocomplete: 'hel' } }, { limit: 5 }),
    'query users': () => alice.queryUsers({ id: { $in: [a.id, b.id] } }, [{ name: 1 }], { presence: true, limit: 30, offset: 0 }),
    'partial update user': () => alice.partialUpdateUser({ id: a.id, set: { image: 'http://img.example/a.png' } }),
    'add device': () => alice.addDevice('parity-device', 'firebase'),
    'remove device': () => alice.removeDevice('parity-device'),
    'ban user': () => admin.banUser(b.id, { reason: 'spam', timeout: 60 }),
    'unban user': () => admin.unbanUser(b.id),
    'shadow ban user': () => admin.shadowBan(b.id),
    'remove shadow ban user': () => admin.removeShadowBan(b.id),
    'upload image': () => channel.sendImage(png, 'pic.png', 'image/png'),
    'delete message': () => alice.deleteMessage(m2),
    'hard delete message': () => alice.deleteMessage(m2, true),
    'stop watching': () => channel.stopWatching(),
    'hide': () => channel.hide(),
    'show': () => channel.show(),
    'truncate': () => channel.truncate(),
    'delete channel': () => channel.delete(),
  };
  const out = [];
  for (const name of names) {
    if (!ops[name]) throw new Error(`no SDK operation for "${name}"`);
    await testCall('DELETE', '/_test/requests');
    await ops[name]();
    await new Promise((r) => setTimeout(r, 50));
    const { requests } = await testCall('GET', '/_test/requests');
    out.push({ name, requests });
  }
  await Promise.allSettled([alice.disconnectUser(), admin.disconnectUser()]);
  process.stdout.write(JSON.stringify(out));
  process.exit(0);
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
