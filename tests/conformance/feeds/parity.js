// Request parity: the same feed operations through the official SDK and through the feed
// kit (the kit_parity_driver program), compared by method, path (ids masked), query keys
// and body keys as the devserver recorded them.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');
const stream = require('getstream');
const { run, http, login, check } = require('./devserver');

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGNkYPjPwMDAxMDAwMDAAAAhWgIDv5y1hQAAAABJRU5ErkJggg==', 'base64');
const TIME = '2030-01-02T03:04:05.678000';
const FOREIGN_ID = 'post:parity:1';

async function sdkOperations(server, admin, alice) {
  const options = { urlOverride: { api: server.baseUrl + '/api/' } };
  const asAdmin = stream.connect(server.apiKey, admin.fT, '1', options);
  const asAlice = stream.connect(server.apiKey, alice.fT, '1', options);
  await asAdmin.setUser({ full_name: 'Ada', profile_image: '' });
  await asAlice.setUser({ full_name: 'Alice', profile_image: '' });
  await asAlice.user(alice.id).profile();
  await asAlice.currentUser.update({ full_name: 'Alice N', profile_image: '' });
  const aliceTimeline = asAlice.feed('timeline', alice.id);
  const adminTimeline = asAdmin.feed('timeline', admin.id);
  await aliceTimeline.follow('timeline', admin.id);
  await aliceTimeline.following({ limit: 100, offset: 0 });
  await adminTimeline.followers({ limit: 10, offset: 0 });
  const activity = await adminTimeline.addActivity({
    actor: asAdmin.currentUser, verb: 'post', object: '1', foreign_id: FOREIGN_ID, time: TIME,
    tweet: 'parity', attachments: [{ url: 'u', type: 'image' }],
  });
  await aliceTimeline.get({ limit: 25, offset: 0, withOwnReactions: true, withReactionCounts: true,
    withOwnChildren: true, withRecentReactions: true });
  await aliceTimeline.get({ limit: 10, id_lt: activity.id, enrich: false });
  const like = await asAlice.reactions.add('like', activity.id, {}, { userId: alice.id });
  const edit = await asAdmin.reactions.add('edit', activity.id, { tweet: 'v2' });
  await asAdmin.reactions.update(edit.id, { tweet: 'v3', img: [] });
  await asAlice.reactions.get(like.id);
  await asAlice.reactions.filter({ activity_id: activity.id, kind: 'like', limit: 5 });
  await asAlice.reactions.delete(like.id);
  await adminTimeline.removeActivity(activity.id);
  const second = await adminTimeline.addActivity({ actor: asAdmin.currentUser, verb: 'post', object: '1',
    foreign_id: FOREIGN_ID, time: TIME });
  check(second.id, 'second activity added');
  await adminTimeline.removeActivity({ foreign_id: FOREIGN_ID });
  await aliceTimeline.unfollow('timeline', admin.id);
  const image = await asAdmin.images.upload(PNG, 'pic.png', 'image/png');
  await asAlice.images.process(image.file, {});
  await asAlice.images.process(image.file, { w: 10, h: 10, resize: 'crop', crop: 'center' });
  await asAdmin.images.delete(image.file);
}

function kitOperations(driver, server, admin, alice) {
  const pngPath = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'parity')), 'pic.png');
  fs.writeFileSync(pngPath, PNG);
  const args = [server.baseUrl + '/api/', server.apiKey, admin.id, admin.fT, alice.id, alice.fT, pngPath, FOREIGN_ID, TIME];
  return new Promise((resolve, reject) => {
    execFile(driver, args, { env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } }, (error, stdout, stderr) => {
      if (error) reject(new Error(`the kit driver failed: ${error.message}\n${stdout}${stderr}`));
      else resolve();
    });
  });
}

function shape(entry) {
  const masked = entry.path.replace(/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g, ':id');
  const bodyKeys = entry.body && typeof entry.body === 'object' && !Array.isArray(entry.body)
    ? Object.keys(entry.body).sort() : [];
  return {
    call: `${entry.method} ${masked.endsWith('/') ? masked : masked + '/'}`,
    query: [...new Set(entry.query_keys)].sort().join(','),
    body: bodyKeys.join(','),
    multipart: (entry.content_type || '').startsWith('multipart/form-data'),
  };
}

async function recorded(server) {
  const { json } = await http(server, 'GET', '/_test/requests');
  await http(server, 'DELETE', '/_test/requests');
  return json.requests.filter((r) => r.path.startsWith('/api/v1.0/')).map(shape);
}

run(process.argv[2], [
  ['same requests from the SDK and the kit', async (c) => {
    const driver = process.argv[3];
    check(driver, 'usage: node parity.js <korvi-devserver> <kit_parity_driver>');
    const admin = await login(c.server, 'admin');
    const alice = await login(c.server, 'alice');
    await http(c.server, 'DELETE', '/_test/requests');
    await sdkOperations(c.server, admin, alice);
    const sdk = await recorded(c.server);
    await kitOperations(driver, c.server, admin, alice);
    const kit = await recorded(c.server);
    const problems = [];
    for (let i = 0; i < Math.max(sdk.length, kit.length); ++i) {
      const a = JSON.stringify(sdk[i]);
      const b = JSON.stringify(kit[i]);
      if (a !== b) problems.push(`#${i + 1}\n    sdk ${a}\n    kit ${b}`);
    }
    check(sdk.length > 20, `the SDK made ${sdk.length} requests`);
    if (problems.length) throw new Error(`requests differ:\n  ${problems.join('\n  ')}`);
    for (const r of sdk) console.log(`  same: ${r.call} ?${r.query} {${r.body}}`);
  }],
]);
