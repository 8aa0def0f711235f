// The `getstream` SDK's side of the feed-read benchmark: reads one enriched timeline page
// (25 activities with reactions) in rounds of N reads and prints, per round, the time a
// read took, and the same for JSON.parse of one answer body, as JSON.
// Arguments: API base, API key, member id, member token, N, rounds.
'use strict';

const stream = require('getstream');

async function main() {
  const [base, apiKey, userId, token, countText, roundsText] = process.argv.slice(2);
  const count = Number(countText);
  const rounds = Number(roundsText || 1);
  const client = stream.connect(apiKey, token, '1', { urlOverride: { api: base } });
  const timeline = client.feed('timeline', userId);
  const options = { limit: 25, offset: 0, withOwnReactions: true, withReactionCounts: true,
    withOwnChildren: true, withRecentReactions: true };
  for (let i = 0; i < 20; ++i) await timeline.get(options);  // warm-up
  let activities = 0;
  const readMs = [];
  for (let r = 0; r < rounds; ++r) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) activities += (await timeline.get(options)).results.length;
    readMs.push(Number(process.hrtime.bigint() - start) / 1e6 / count);
  }

  // Decoding alone: JSON.parse of one answer body, as the SDK does for each read.
  const body = JSON.stringify(await timeline.get(options));
  const parseMs = [];
  for (let r = 0; r < rounds; ++r) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) JSON.parse(body);
    parseMs.push(Number(process.hrtime.bigint() - start) / 1e6 / count);
  }
  console.log(JSON.stringify({ readMs, parseMs, activities, bodyBytes: Buffer.byteLength(body) }));
}

main().catch((error) => {
  console.error(`sdk read failed: ${error.stack || error}`);
  process.exit(1);
});
