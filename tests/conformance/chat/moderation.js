'use strict';
// Moderation as the SDK sees it: channel bans and shadow bans with their events, app-wide
// bans by staff, forbidden actions of plain members, adding and removing members,
// joining a public channel, and deleting a channel.

const lib = require('./lib');

lib.run('chat moderation', async (server, clients) => {
  const [alice, bob, carol, admin, erin] = await Promise.all(
    ['alice', 'bob', 'carol', 'admin', 'erin'].map((name) => lib.connect(server, name)));
  clients.push(alice, bob, carol, admin, erin);
  const ids = [alice.userID, bob.userID, carol.userID];
  const group = alice.channel('messaging', 'moderated', { name: 'Moderated', members: ids });
  await group.watch();
  const asBob = bob.channel('messaging', 'moderated');
  const asCarol = carol.channel('messaging', 'moderated');
  await Promise.all([asBob.watch(), asCarol.watch()]);

  // Channel ban: watchers see user.banned with the channel; the banned member cannot post.
  let seen = lib.nextEvent(carol, 'user.banned', (e) => e.user.id === bob.userID);
  await group.banUser(bob.userID, { reason: 'rude', timeout: 10 });
  let event = await seen;
  lib.equal([event.cid, event.shadow, event.reason], [group.cid, false, 'rude'], 'channel ban event');
  lib.check(event.expiration, 'a timed ban carries its expiration');
  await lib.expectError(asBob.sendMessage({ text: 'let me talk' }), 17, 403, 'banned member sending');
  const [bobView] = await bob.queryChannels({ cid: group.cid });
  lib.check(!bobView.data.own_capabilities.includes('send-message'), 'banned member has no send-message');
  lib.equal(bobView.state.membership.banned, true, 'membership shows the ban');
  seen = lib.nextEvent(carol, 'user.unbanned', (e) => e.user.id === bob.userID);
  await group.unbanUser(bob.userID);
  lib.equal((await seen).cid, group.cid, 'channel unban event');
  await asBob.sendMessage({ text: 'thanks' });

  // Channel shadow ban: hidden from the target, whose messages others see as shadowed.
  const told = lib.noEvent(bob, 'user.banned');
  seen = lib.nextEvent(carol, 'user.banned', (e) => e.user.id === bob.userID);
  await group.shadowBan(bob.userID, {});
  lib.equal((await seen).shadow, true, 'shadow ban event for watchers');
  await told;
  const shadowed = lib.nextEvent(carol, 'message.new', (e) => e.user.id === bob.userID);
  const own = await asBob.sendMessage({ text: 'nobody sees this' });
  lib.equal(own.message.shadowed, false, 'the author does not see the shadow');
  lib.equal((await shadowed).message.shadowed, true, 'others receive the message marked shadowed');
  const members = await group.queryMembers({ id: { $eq: bob.userID } });
  lib.equal(members.members[0].shadow_banned, true, 'member shadow_banned');
  await group.unbanUser(bob.userID);  // lifts the shadow ban too
  lib.equal((await asBob.sendMessage({ text: 'back' })).message.shadowed, false, 'after the unban');

  // App-wide ban by staff: the target hears of it without a channel id.
  await lib.expectError(alice.banUser(carol.userID), 17, 403, 'plain user banning app-wide');
  seen = lib.nextEvent(bob, 'user.banned');
  await admin.banUser(bob.userID, { reason: 'spam' });
  event = await seen;
  lib.check(!event.cid && event.user.id === bob.userID && event.user.banned, `app-wide ban event ${JSON.stringify(event)}`);
  await lib.expectError(asBob.sendMessage({ text: 'spam' }), 17, 403, 'app-banned user sending');
  const found = await admin.queryUsers({ banned: { $eq: true } });
  lib.equal(found.users.map((u) => u.id), [bob.userID], 'query users by banned');
  seen = lib.nextEvent(bob, 'user.unbanned');
  await admin.unbanUser(bob.userID);
  lib.check(!(await seen).cid, 'app-wide unban event has no channel');
  await asBob.sendMessage({ text: 'behaving now' });

  // App-wide shadow ban: others see the target's messages as shadowed.
  await admin.shadowBan(carol.userID);
  const carolShadowed = lib.nextEvent(alice, 'message.new', (e) => e.user.id === carol.userID);
  await asCarol.sendMessage({ text: 'whisper' });
  lib.equal((await carolShadowed).message.shadowed, true, 'app-wide shadow ban marks messages');
  await admin.removeShadowBan(carol.userID);

  // What a plain member may not do.
  const aliceMessage = await group.sendMessage({ text: 'owner speaking' });
  await lib.expectError(asCarol.delete(), 17, 403, 'plain member deleting the channel');
  await lib.expectError(asCarol.banUser(bob.userID), 17, 403, 'plain member banning');
  await lib.expectError(carol.updateMessage({ id: aliceMessage.message.id, text: 'edited by carol' }), 17, 403,
                        'editing another\'s message');
  await lib.expectError(carol.deleteMessage(aliceMessage.message.id), 17, 403, 'deleting another\'s message');
  await lib.expectError(asCarol.addMembers([erin.userID]), 17, 403, 'plain member adding members');
  const bobMessage = await asBob.sendMessage({ text: 'to be removed' });
  const deleted = lib.nextEvent(bob, 'message.deleted');
  await alice.deleteMessage(bobMessage.message.id);  // the owner may delete any message
  lib.equal((await deleted).message.type, 'deleted', 'soft-deleted message');

  // Members: added and removed, with both the channel and the notification events.
  const added = lib.nextEvent(carol, 'member.added');
  const toErin = lib.nextEvent(erin, 'notification.added_to_channel');
  await group.addMembers([erin.userID]);
  lib.equal((await added).member.user_id, erin.userID, 'member.added');
  lib.equal((await toErin).channel.cid, group.cid, 'notification.added_to_channel');
  const removed = lib.nextEvent(carol, 'member.removed');
  const fromErin = lib.nextEvent(erin, 'notification.removed_from_channel');
  await group.removeMembers([erin.userID]);
  lib.equal((await removed).user.id, erin.userID, 'member.removed names the removed member');
  await fromErin;

  // A public channel: a non-member reads it, may join it, and may not add others.
  const [photos] = await erin.queryChannels({ public: { $eq: true }, id: 'general' });
  lib.check(!photos.data.own_capabilities.includes('send-message') && photos.data.own_capabilities.includes('join-channel'),
            `non-member capabilities ${photos.data.own_capabilities}`);
  await lib.expectError(photos.addMembers([carol.userID]), 17, 403, 'non-member adding someone else');
  await photos.addMembers([erin.userID]);
  const [joined] = await erin.queryChannels({ cid: photos.cid });
  lib.check(joined.data.own_capabilities.includes('send-message'), 'joined member may send');
  await lib.expectError(erin.channel('messaging', 'moderated').watch(), 17, 403, 'reading a private channel');

  // The owner deletes the channel; watchers are told.
  const gone = lib.nextEvent(carol, 'channel.deleted');
  await group.delete();
  lib.equal((await gone).cid, group.cid, 'channel.deleted');
});
