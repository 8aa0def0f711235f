// The official `getstream` SDK against the devserver: set user, follow, add an activity
// with attachments, enriched reads with reactions, like and unlike, the edit reaction,
// delete, image upload/read/delete, and the errors for a bad token and for acting as
// another user.
'use strict';

const stream = require('getstream');
const { run, http, login, check, equal } = require('./devserver');

function connect(server, token) {
  return stream.connect(server.apiKey, token, '1', { urlOverride: { api: server.baseUrl + '/api/' } });
}

async function refused(promise, status, code, message) {
  try {
    await promise;
  } catch (error) {
    check(error instanceof stream.StreamApiError, `${message}: a StreamApiError, got ${error}`);
    equal(error.response.status, status, `${message}: HTTP status`);
    equal(error.error.code, code, `${message}: service code`);
    check(typeof error.error.detail === 'string' && error.error.detail.length > 0, `${message}: a detail`);
    return;
  }
  throw new Error(`check failed: ${message}: the call succeeded`);
}

const readOptions = {
  limit: 25, offset: 0, withOwnReactions: true, withReactionCounts: true, withOwnChildren: true, withRecentReactions: true,
};

async function findActivity(client, feedUserId, activityId) {
  const page = await client.feed('timeline', feedUserId).get(readOptions);
  check(Array.isArray(page.results) && typeof page.next === 'string', 'a read answers results and next');
  return page.results.find((a) => a.id === activityId);
}

run(process.argv[2], [
  ['sign in two members and set their feed users', async (c) => {
    c.admin = await login(c.server, 'admin');
    c.alice = await login(c.server, 'alice');
    c.adminClient = connect(c.server, c.admin.fT);
    c.aliceClient = connect(c.server, c.alice.fT);
    const user = await c.aliceClient.setUser({ full_name: 'Alice N', profile_image: 'https://x/a.png' });
    equal(user.id, c.alice.id, 'the token decides the user');
    equal(c.aliceClient.currentUser.data.username, 'alice', 'the stored data holds the account name');
    check(c.aliceClient.currentUser.full.created_at, 'the user has created_at');
    await c.adminClient.setUser({ full_name: 'Ada', profile_image: '' });
    const profile = await c.aliceClient.user(c.admin.id).profile();
    check(typeof profile.full.followers_count === 'number', 'profile carries follow counts');
  }],
  ['follow a staff timeline', async (c) => {
    const timeline = c.aliceClient.feed('timeline', c.alice.id);
    await timeline.follow('timeline', c.admin.id);
    const following = await timeline.following({ limit: 100, offset: 0 });
    equal(following.results.map((f) => f.target_id), [`timeline:${c.admin.id}`], 'the follow is listed');
    equal(following.results[0].feed_id, `timeline:${c.alice.id}`, 'from the member timeline');
    const filtered = await timeline.following({ limit: 1, filter: [`timeline:${c.admin.id}`] });
    equal(filtered.results.length, 1, 'filter finds the follow');
    // The demo posts were copied in at the follow.
    const page = await timeline.get(readOptions);
    check(page.results.length >= 2, 'the staff posts were copied into the member timeline');
  }],
  ['add an activity with attachments', async (c) => {
    const time = new Date(Date.now() + 60000).toISOString().replace('Z', '');
    c.activity = await c.adminClient.feed('timeline', c.admin.id).addActivity({
      actor: c.adminClient.currentUser, verb: 'post', object: '1',
      foreign_id: `user:admin:${time}`, time,
      tweet: 'hello from the SDK', korvi_name: 'admin', feed_name: 'admin',
      attachments: [{ url: encodeURIComponent('https://x/i.png'), type: 'image' }],
    });
    check(/^[0-9a-f-]{36}$/.test(c.activity.id), 'a UUID activity id');
    equal(c.activity.actor, `SU:${c.admin.id}`, 'the actor is the user reference');
    equal(c.activity.time, time.padEnd(26, '0'), 'time kept with six fractional digits');
    const again = await c.adminClient.feed('timeline', c.admin.id).addActivity({
      actor: c.adminClient.currentUser, verb: 'post', object: '1', foreign_id: c.activity.foreign_id, time,
    });
    equal(again.id, c.activity.id, 'foreign id and time name the same activity');
  }],
  ['read enriched with reactions', async (c) => {
    const found = await findActivity(c.aliceClient, c.alice.id, c.activity.id);
    check(found, 'the new post reaches the follower timeline');
    equal(found.actor.id, c.admin.id, 'the actor is enriched');
    equal(found.actor.data.username, 'admin', 'with its stored data');
    equal(found.tweet, 'hello from the SDK', 'extra data at top level');
    equal(found.attachments, [{ url: encodeURIComponent('https://x/i.png'), type: 'image' }], 'attachments kept');
    equal(found.origin, `timeline:${c.admin.id}`, 'origin names the followed feed');
    equal(found.own_reactions, {}, 'no own reactions yet');
    equal(found.reaction_counts, {}, 'no counts yet');
    check(found.latest_reactions && typeof found.latest_reactions === 'object', 'latest reactions present');
  }],
  ['like and unlike', async (c) => {
    c.like = await c.aliceClient.reactions.add('like', c.activity.id);
    equal(c.like.kind, 'like', 'a like');
    equal(c.like.user_id, c.alice.id, 'by the token user');
    let found = await findActivity(c.aliceClient, c.alice.id, c.activity.id);
    equal(found.reaction_counts.like, 1, 'one like counted');
    equal(found.own_reactions.like.map((r) => r.id), [c.like.id], 'the own like');
    equal(found.own_reactions.like[0].user.id, c.alice.id, 'reactions carry their user');
    await c.aliceClient.reactions.delete(c.like.id);
    found = await findActivity(c.aliceClient, c.alice.id, c.activity.id);
    equal(found.reaction_counts.like || 0, 0, 'the like is gone');
    equal(found.own_reactions.like, undefined, 'no own like');
  }],
  ['edit reaction', async (c) => {
    const edit = await c.adminClient.reactions.add('edit', c.activity.id, { tweet: 'edited once', img: [] });
    await c.adminClient.reactions.update(edit.id, { tweet: 'edited twice', img: [] });
    const found = await findActivity(c.aliceClient, c.alice.id, c.activity.id);
    equal(found.latest_reactions.edit.length, 1, 'one edit reaction');
    equal(found.latest_reactions.edit[0].data.tweet, 'edited twice', 'updated data replaces the old');
    equal(found.reaction_counts.edit, 1, 'counted');
    c.edit = edit;
  }],
  ['errors: a bad token and acting as another user', async (c) => {
    const [head, payload] = c.alice.fT.split('.');
    const forged = connect(c.server, `${head}.${payload}.c2lnbmF0dXJl`);
    await refused(forged.feed('timeline', c.alice.id).get({ limit: 1 }), 401, 3, 'a forged signature');
    await refused(c.aliceClient.feed('timeline', c.admin.id).addActivity({ verb: 'post', object: '1' }), 403, 17,
      'adding to another member feed');
    await refused(c.aliceClient.feed('timeline', c.admin.id).follow('timeline', c.alice.id), 403, 17,
      'following for another member');
    await refused(c.aliceClient.reactions.update(c.edit.id, { tweet: 'mine now' }), 403, 17,
      'updating another member reaction');
    await refused(c.aliceClient.reactions.add('like', c.activity.id, {}, { userId: c.admin.id }), 403, 17,
      'a reaction in another member name');
    await refused(c.aliceClient.user(c.admin.id).update({ full_name: 'x' }), 403, 17, 'updating another user');
  }],
  ['delete the activity', async (c) => {
    const answer = await c.adminClient.feed('timeline', c.admin.id).removeActivity(c.activity.id);
    equal(answer.removed, c.activity.id, 'removal answers the id');
    check(!(await findActivity(c.aliceClient, c.alice.id, c.activity.id)), 'the copy is gone too');
    await refused(c.adminClient.feed('timeline', c.admin.id).removeActivity(c.activity.id), 404, 16, 'removing twice');
  }],
  ['upload, read and delete an image', async (c) => {
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNkYPjPwMDAxMDAwMDAAAAhWgIDv5y1hQAAAABJRU5ErkJggg==', 'base64');
    const uploaded = await c.adminClient.images.upload(png, 'pic.png', 'image/png');
    check(typeof uploaded.file === 'string' && uploaded.file.startsWith('http'), 'upload answers a file address');
    const bytes = Buffer.from(await (await fetch(uploaded.file)).arrayBuffer());
    check(bytes.equals(png), 'the address serves the uploaded bytes');
    const fresh = await c.aliceClient.images.process(uploaded.file, {});
    check(fresh.file !== uploaded.file || fresh.file.includes('Expires='), 'a read gives a signed address');
    equal((await fetch(fresh.file)).status, 200, 'the fresh address is readable');
    const thumb = await c.aliceClient.images.thumbnail(uploaded.file, 1, 1);
    equal((await fetch(thumb.file)).status, 200, 'a thumbnail is readable');
    await refused(c.adminClient.images.upload(Buffer.from('plain text'), 'a.txt', 'text/plain'), 400, 4, 'a non-image');
    await c.adminClient.images.delete(uploaded.file);
    await refused(c.aliceClient.images.process(uploaded.file, {}), 404, 16, 'reading a deleted image');
    equal((await http(c.server, 'GET', new URL(fresh.file).pathname + new URL(fresh.file).search)).status, 404,
      'the deleted image is no longer served');
  }],
]);
