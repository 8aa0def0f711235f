// The `getstream` SDK's side of the feed-read benchmark: reads one enriched timeline page
// (25 activities with reactions) N times in a row and prints the times as JSON.
// Arguments: API base, API key, member id, member token, N.
'use strict';

const stream = require('getstream');

async function main() {
  const [base, apiKey, userId, token, countText] = process.argv.slice(2);
  const count = Number(countText);
  const client = stream.connect(apiKey, token, '1', { urlOverride: { api: base } });
  const timeline = client.feed('timeline', userId);
  const options = { limit: 25, offset: 0, withOwnReactions: true, withReactionCounts: true,
    withOwnChildren: true, withRecentReactions: true };
  for (let i = 0; i < 20; ++i) await timeline.get(options);  // warm-up
  let activities = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) activities += (await timeline.get(options)).results.length;
  const readMs = Number(process.hrtime.bigint() - start) / 1e6;

  // Decoding alone: JSON.parse of one answer body, as the SDK does for each read.
  const body = JSON.stringify(await timeline.get(options));
  const parseStart = process.hrtime.bigint();
  for (let i = 0; i < count; ++i) JSON.parse(body);
  const parseMs = Number(process.hrtime.bigint() - parseStart) / 1e6;
  console.log(JSON.stringify({ readMs, parseMs, activities, bodyBytes: Buffer.byteLength(body) }));
}

main().catch((error) => {
  console.error(`sdk read failed: ${error.stack || error}`);
  process.exit(1);
});
