'use strict';
// The official stream-chat SDK's side of the chat kit benchmark. Usage:
//   node --expose-gc sdk_bench.js <config.json>
// Prints one JSON object: the connect-and-query times, the times to apply the event
// frames, and the memory held for the state of the memory frames, one entry a run.

const fs = require('fs');
const { StreamChat } = require('stream-chat');

const config = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

async function connectAndQuery() {
  const client = new StreamChat(config.apiKey, { baseURL: config.baseUrl, allowServerSideConnect: true, timeout: 30000 });
  await client.connectUser({ id: config.user.id }, config.user.token);
  const channels = await client.queryChannels(config.filter, [],
    { limit: 30, message_limit: 25, member_limit: 8, state: true, watch: true });
  return { client, channels };
}

const messagesHeld = (channels) => channels.reduce((n, c) => n + c.state.messages.length, 0);
const tick = () => new Promise((resolve) => setImmediate(resolve));

function apply(client, file) {
  const frames = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length > 0);
  const start = process.hrtime.bigint();
  // What the socket does with a frame: parse it and dispatch the event.
  for (const data of frames) client.dispatchEvent(JSON.parse(data));
  return { frames: frames.length, ms: Number(process.hrtime.bigint() - start) / 1e6 };
}

(async () => {
  const out = { connectQueryMs: [] };
  for (let i = 0; i < config.repetitions; ++i) {
    const start = process.hrtime.bigint();
    const { client, channels } = await connectAndQuery();
    out.connectQueryMs.push(Number(process.hrtime.bigint() - start) / 1e6);
    out.channels = channels.length;
    out.messagesLoaded = messagesHeld(channels);
    await client.disconnectUser();
  }

  // The answer alone, and what the SDK does with it (parse, then build the channels).
  out.answerMs = [];
  out.processingMs = [];
  for (let i = 0; i < config.repetitions; ++i) {
    const client = new StreamChat(config.apiKey, { baseURL: config.baseUrl, allowServerSideConnect: true, timeout: 30000 });
    await client.connectUser({ id: config.user.id }, config.user.token);
    const url = `${config.baseUrl}/channels?api_key=${config.apiKey}&user_id=${config.user.id}`;
    let start = process.hrtime.bigint();
    const response = await fetch(url, {
      method: 'POST',
      headers: { Authorization: config.user.token, 'stream-auth-type': 'jwt', 'Content-Type': 'application/json' },
      body: JSON.stringify(config.queryBody),
    });
    const text = await response.text();
    out.answerMs.push(Number(process.hrtime.bigint() - start) / 1e6);
    start = process.hrtime.bigint();
    const { channels } = JSON.parse(text);
    client.hydrateActiveChannels(channels, {}, { limit: 30, message_limit: 25, member_limit: 8 });
    out.processingMs.push(Number(process.hrtime.bigint() - start) / 1e6);
    await client.disconnectUser();
  }

  out.eventsMs = [];
  for (let i = 0; i < config.eventRuns; ++i) {
    const { client, channels } = await connectAndQuery();
    const before = messagesHeld(channels);
    const run = apply(client, config.eventFrames);
    await tick();
    out.eventsMs.push(run.ms);
    out.eventsApplied = messagesHeld(channels) - before;
    await client.disconnectUser();
  }

  out.memoryBytes = [];
  for (let i = 0; i < config.memoryRuns; ++i) {
    const { client, channels } = await connectAndQuery();
    const before = messagesHeld(channels);
    global.gc();
    const m0 = process.memoryUsage();
    apply(client, config.memoryFrames);
    await tick();
    global.gc();
    const m1 = process.memoryUsage();
    out.memoryMessages = messagesHeld(channels) - before;
    out.memoryBytes.push((m1.heapUsed + m1.external + m1.arrayBuffers) - (m0.heapUsed + m0.external + m0.arrayBuffers));
    await client.disconnectUser();
  }
  process.stdout.write(JSON.stringify(out));
  process.exit(0);
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
