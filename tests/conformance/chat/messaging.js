'use strict';
// Two users talk: a distinct one-to-one channel and a group, messages with uploaded
// attachments delivered in real time, a thread, a pin, reactions, typing and reads,
// search, user queries with $autocomplete, partial updates of channels and users,
// channel mutes, and paging of members and messages.

const lib = require('./lib');

lib.run('chat messaging', async (server, clients) => {
  const alice = await lib.connect(server, 'alice');
  const bob = await lib.connect(server, 'bob');
  clients.push(alice, bob);

  // A distinct channel by member list: both get the same derived id.
  const dm = alice.channel('messaging', { members: [alice.userID, bob.userID] });
  await dm.watch();
  lib.check(dm.id.startsWith('!members-'), `distinct channel id ${dm.id}`);
  const dmForBob = bob.channel('messaging', { members: [bob.userID, alice.userID] });
  await dmForBob.watch();
  lib.equal(dmForBob.cid, dm.cid, 'cid of the same distinct channel seen by bob');
  const found = await bob.queryChannels({ members: [alice.userID, bob.userID], distinct: true }, [], { limit: 1 });
  lib.equal(found.map((c) => c.cid), [dm.cid], 'exact-members distinct query');

  // A group with an id, created by alice; bob hears of it.
  const added = lib.nextEvent(bob, 'notification.added_to_channel');
  const group = alice.channel('messaging', 'conformance-group', { name: 'Conformance', members: [alice.userID, bob.userID] });
  await group.watch();
  lib.equal((await added).channel.id, 'conformance-group', 'notification.added_to_channel for bob');
  lib.equal(group.state.membership.channel_role, 'owner', 'creator\'s channel role');
  lib.check(group.data.own_capabilities.includes('update-channel'), 'owner can update the channel');
  const bobGroup = bob.channel('messaging', 'conformance-group');
  await bobGroup.watch();
  lib.check(!bobGroup.data.own_capabilities.includes('delete-channel'), 'plain member cannot delete the channel');

  // Uploads, then a message with the attachments reaches bob in real time.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
  const image = await group.sendImage(png, 'dot.png', 'image/png');
  lib.check(/\/cdn\/.*\?oh=1&ow=1$/.test(image.file), `image url ${image.file}`);
  const file = await group.sendFile(Buffer.from('hello file'), 'hello.txt', 'text/plain');
  const served = await fetch(file.file);
  lib.equal(await served.text(), 'hello file', 'uploaded file served back');
  const incoming = lib.nextEvent(bob, 'message.new', (e) => e.cid === group.cid);
  const sent = await group.sendMessage({
    text: 'hello @bob, see the budget',
    attachments: [{ type: 'image', image_url: image.file, fallback: 'dot.png', custom_flag: 7 },
                  { type: 'file', asset_url: file.file, title: 'hello.txt' }],
    mentioned_users: [bob.userID],
    fe_shadowed: false,
  });
  const event = await incoming;
  lib.equal(event.message.id, sent.message.id, 'message.new delivered to bob');
  lib.equal(event.message.attachments.map((a) => a.type), ['image', 'file'], 'attachment types');
  lib.equal(event.message.attachments[0].custom_flag, 7, 'custom attachment field');
  lib.equal(event.message.mentioned_users.map((u) => u.id), [bob.userID], 'mentioned users');
  lib.equal(event.message.fe_shadowed, false, 'custom message field');
  lib.check(bobGroup.state.messages.some((m) => m.id === sent.message.id), 'message in bob\'s channel state');

  // Thread reply, read back through getReplies.
  const reply = await bobGroup.sendMessage({ text: 'a reply', parent_id: sent.message.id });
  lib.equal(reply.message.type, 'reply', 'type of a thread reply');
  const replies = await group.getReplies(sent.message.id, { limit: 10 });
  lib.equal(replies.messages.map((m) => m.id), [reply.message.id], 'thread replies');
  await lib.expectError(group.sendMessage({ text: 'nested', parent_id: reply.message.id }), 21, 400, 'reply to a reply');

  // Pin by a plain member, seen by the other watcher.
  const pinned = lib.nextEvent(alice, 'message.updated', (e) => e.message.id === sent.message.id && e.message.pinned);
  await bob.pinMessage(sent.message.id);
  lib.equal((await pinned).message.pinned_by.id, bob.userID, 'pinned_by');

  // Reactions, typing and reads.
  const reacted = lib.nextEvent(alice, 'reaction.new');
  await bobGroup.sendReaction(sent.message.id, { type: 'like' });
  lib.equal((await reacted).message.reaction_counts, { like: 1 }, 'reaction counts');
  const typing = lib.nextEvent(alice, 'typing.start', (e) => e.user.id === bob.userID);
  await bobGroup.keystroke();
  await typing;
  const read = lib.nextEvent(alice, 'message.read', (e) => e.user.id === bob.userID);
  await bobGroup.markRead();
  await read;

  // Search: full text, a message filter, and pinned messages of one channel.
  const byText = await bob.search({ members: { $in: [bob.userID] } }, 'budget', { limit: 5 });
  lib.check(byText.results.some((r) => r.message.id === sent.message.id), 'full-text search finds the message');
  lib.equal(byText.results[0].message.channel.cid, group.cid, 'search result carries its channel');
  const byFilter = await bob.search({ cid: { $in: [group.cid] } }, { 'attachments.type': { $in: ['image'] } });
  lib.equal(byFilter.results.map((r) => r.message.id), [sent.message.id], 'attachments.type filter');
  const pins = await group.search({ pinned: { $eq: true } });
  lib.equal(pins.results.map((r) => r.message.id), [sent.message.id], 'pinned filter');
  const page1 = await bob.search({ cid: 'messaging:general' }, { text: { $autocomplete: 'the' } }, { limit: 2 });
  lib.check(page1.next, 'a first search page has a next cursor');
  const page2 = await bob.search({ cid: 'messaging:general' }, { text: { $autocomplete: 'the' } }, { limit: 2, next: page1.next });
  lib.check(page2.results[0].message.id !== page1.results[0].message.id, 'next gives the following page');

  // Query users: $autocomplete on names, excluding oneself.
  const users = await alice.queryUsers({ $and: [{ name: { $autocomplete: 'ca' } }, { id: { $ne: alice.userID } }] },
                                       [{ name: 1 }], { presence: true });
  lib.equal(users.users.map((u) => u.name), ['carol'], '$autocomplete on name');
  // Presence followed through that query; a member not watching gets notification.message_new.
  const online = lib.nextEvent(alice, 'user.presence.changed', (e) => e.user.name === 'carol' && e.user.online);
  const carol = await lib.connect(server, 'carol');
  clients.push(carol);
  await online;
  const notified = lib.nextEvent(carol, 'notification.message_new', (e) => e.cid === 'messaging:general');
  await bob.channel('messaging', 'general').sendMessage({ text: 'ping for carol' });
  const notification = await notified;
  lib.check(notification.channel && notification.total_unread_count >= 1 && notification.unread_channels >= 1,
            `notification.message_new totals ${JSON.stringify(notification).slice(0, 300)}`);
  const staff = await alice.queryUsers({ role: { $eq: 'customer_service' } });
  lib.equal(staff.users.map((u) => u.name).sort(), ['Tarnel小助手', 'support'], 'customer_service users');

  // Partial updates: channel set/unset, then the user.
  const updated = lib.nextEvent(bob, 'channel.updated', (e) => e.cid === group.cid);
  await group.updatePartial({ set: { description: 'About things', public: true }, unset: ['name'] });
  const channelEvent = await updated;
  lib.equal([channelEvent.channel.description, channelEvent.channel.public, channelEvent.channel.name],
            ['About things', true, undefined], 'channel.updated data');
  const userUpdated = lib.nextEvent(bob, 'user.updated', (e) => e.user.id === alice.userID);
  const patched = await alice.partialUpdateUser({ id: alice.userID, set: { image: 'https://example.org/a.png' } });
  lib.equal(patched.users[alice.userID].image, 'https://example.org/a.png', 'partial user update answer');
  await userUpdated;
  await lib.expectError(alice.partialUpdateUser({ id: alice.userID, set: { role: 'admin' } }), 17, 403, 'setting own role');

  // Channel mute, reported in the mute answer, an event and the next query.
  const mutes = lib.nextEvent(alice, 'notification.channel_mutes_updated');
  await group.mute();
  await mutes;
  lib.check(group.muteStatus().muted, 'muteStatus after mute');
  const [again] = await alice.queryChannels({ cid: group.cid });
  lib.equal(again.data.muted, true, 'muted flag on the channel');
  const unmuted = lib.nextEvent(alice, 'notification.channel_mutes_updated');
  await group.unmute();
  await unmuted;
  lib.check(!group.muteStatus().muted, 'muteStatus after unmute');

  // Paging members and messages of a seeded channel.
  const general = alice.channel('messaging', 'general');
  const firstMembers = await general.query({ members: { limit: 2, offset: 0 } });
  const nextMembers = await general.query({ members: { limit: 2, offset: 2 } });
  lib.equal(firstMembers.members.length + nextMembers.members.length, 4, 'two member pages of two');
  lib.check(firstMembers.members[0].user_id !== nextMembers.members[0].user_id, 'member pages differ');
  const latest = await general.query({ messages: { limit: 10 } });
  const older = await general.query({ messages: { limit: 10, id_lt: latest.messages[0].id } });
  lib.equal(older.messages.length, 10, 'older page size');
  lib.check(older.messages[9].created_at <= latest.messages[0].created_at, 'older page ends before the newer one');
  const queried = await general.queryMembers({ name: { $autocomplete: 'bo' } });
  lib.equal(queried.members.map((m) => m.user.name), ['bob'], 'query members by name');
});
