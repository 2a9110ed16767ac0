// The official LiveKit Node client as a peer in a room of the local media server. Publishes a
// 660 Hz tone as its microphone, listens to the participant named on the command line, and
// prints one JSON line per event on stdout:
//   {"connected":true}  {"heard":<rms>}  {"error":"..."}
// It keeps publishing until a line "done" arrives on stdin, then leaves and exits 0; any failure
// exits 1. The host decides what passes.
//
// usage: node rtc-node-peer.mjs <url> <token> <identity to listen to>
import {
  AudioFrame,
  AudioSource,
  AudioStream,
  LocalAudioTrack,
  Room,
  RoomEvent,
  TrackKind,
  TrackPublishOptions,
  TrackSource,
  dispose,
} from '@livekit/rtc-node';
import { createInterface } from 'node:readline';

const [url, token, listenTo] = process.argv.slice(2);
const kSampleRate = 48000;
const kFrame = 480;
// A 0.3 sine has an RMS of about 0.21; above this it is the tone, not codec noise.
const kHeard = 0.05;
const kRunLimitMs = 90000;

function emit(event) {
  process.stdout.write(JSON.stringify(event) + '\n');
}

function fail(message) {
  emit({ error: String(message) });
  process.exit(1);
}

if (!url || !token || !listenTo) fail('usage: rtc-node-peer.mjs <url> <token> <identity>');
setTimeout(() => fail(`no "done" within ${kRunLimitMs} ms`), kRunLimitMs).unref();

const room = new Room();
let stopped = false;
let heard = false;

async function listen(track) {
  const stream = new AudioStream(track, kSampleRate, 1);
  for await (const frame of stream) {
    if (stopped) break;
    let sum = 0;
    for (const sample of frame.data) sum += (sample / 32768) ** 2;
    const rms = Math.sqrt(sum / frame.data.length);
    if (!heard && rms > kHeard) {
      heard = true;
      emit({ heard: rms });
    }
  }
}

room.on(RoomEvent.TrackSubscribed, (track, _publication, participant) => {
  if (track.kind === TrackKind.KIND_AUDIO && participant.identity === listenTo)
    listen(track).catch((error) => fail(`listening failed: ${error}`));
});

try {
  await room.connect(url, token, { autoSubscribe: true, dynacast: false });
} catch (error) {
  fail(`connect failed: ${error?.message ?? error}`);
}
emit({ connected: true });

const source = new AudioSource(kSampleRate, 1);
const track = LocalAudioTrack.createAudioTrack('microphone', source);
try {
  await room.localParticipant.publishTrack(
    track,
    new TrackPublishOptions({ source: TrackSource.SOURCE_MICROPHONE }),
  );
} catch (error) {
  fail(`publish failed: ${error?.message ?? error}`);
}

// The tone, paced by captureFrame's own queue.
const tone = (async () => {
  let phase = 0;
  const step = (2 * Math.PI * 660) / kSampleRate;
  while (!stopped) {
    const samples = new Int16Array(kFrame);
    for (let i = 0; i < kFrame; i++) {
      samples[i] = Math.round(0.3 * Math.sin(phase) * 32767);
      phase += step;
    }
    await source.captureFrame(new AudioFrame(samples, kSampleRate, 1, kFrame));
  }
})();

const input = createInterface({ input: process.stdin });
for await (const line of input) {
  if (line.trim() === 'done') break;
}
stopped = true;
await tone.catch(() => {});
await room.disconnect();
await dispose();
process.exit(heard ? 0 : 1);
