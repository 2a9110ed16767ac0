// Drives the local service's hub with the official SignalR JavaScript client.
//
// usage: node hub-conformance.mjs <hubUrl> <accessToken> <step>...
//
// Each step is one JSON object, run in order on one connection:
//   {"invoke": "Method", "args": [...], "result": <expected>}   wait for the completion; "result"
//                                                               is optional; {"error": "text"}
//                                                               expects a failure containing text
//   {"send": "Method", "args": [...]}                          fire-and-forget invocation
//   {"expect": "Event", "args": [...]}                         wait for a server event; "args"
//                                                               optional; events that came early
//                                                               are queued per name
//   {"http": "POST", "path": "/api/...", "body": {...},        a request with the same bearer
//    "status": 200}                                            token to the hub's origin; any 2xx
//                                                               unless "status" is given
//   {"reconnected": true}                                      wait for an automatic reconnection
//   {"expectStartError": "text"}                               the only step: starting must fail
//                                                               with a message containing text
// Exits 0 when every step passed, 1 otherwise.
import { createRequire } from "node:module";
import { isDeepStrictEqual } from "node:util";

const require = createRequire(import.meta.url);
const signalR = require("@microsoft/signalr");

const STEP_TIMEOUT_MS = 15000;

function fail(message) {
  console.error(`[conformance] FAIL ${message}`);
  process.exit(1);
}

const [hubUrl, accessToken, ...stepTexts] = process.argv.slice(2);
if (!hubUrl || accessToken === undefined || stepTexts.length === 0) {
  fail("usage: node hub-conformance.mjs <hubUrl> <accessToken> <step-json>...");
}
const steps = stepTexts.map((text, index) => {
  try {
    const step = JSON.parse(text);
    if (typeof step !== "object" || step === null || Array.isArray(step)) throw new Error("not an object");
    return step;
  } catch (error) {
    return fail(`step ${index + 1} is not a JSON object: ${error.message}`);
  }
});

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), STEP_TIMEOUT_MS);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Events by name, and waiters for the ones not here yet.
const arrived = new Map();
const waiting = new Map();
function deliver(name, args) {
  const waiters = waiting.get(name);
  if (waiters && waiters.length > 0) {
    waiters.shift()(args);
    return;
  }
  if (!arrived.has(name)) arrived.set(name, []);
  arrived.get(name).push(args);
}
function nextEvent(name) {
  const queue = arrived.get(name);
  if (queue && queue.length > 0) return Promise.resolve(queue.shift());
  return new Promise((resolve) => {
    if (!waiting.has(name)) waiting.set(name, []);
    waiting.get(name).push(resolve);
  });
}

let reconnections = 0;
const reconnectWaiters = [];

const connection = new signalR.HubConnectionBuilder()
  .withUrl(hubUrl, { accessTokenFactory: () => accessToken })
  .withAutomaticReconnect([0, 1000, 3000, 5000, 10000])
  .configureLogging(signalR.LogLevel.Warning)
  .build();

for (const step of steps) {
  if (typeof step.expect === "string") {
    // Handlers are registered once per name before the connection starts.
    if (!arrived.has(step.expect)) {
      arrived.set(step.expect, []);
      connection.on(step.expect, (...args) => deliver(step.expect, args));
    }
  }
}
connection.onreconnected(() => {
  reconnections += 1;
  while (reconnectWaiters.length > 0) reconnectWaiters.shift()();
});

async function runStep(step) {
  if (typeof step.invoke === "string") {
    const args = step.args ?? [];
    let result;
    try {
      result = await withTimeout(connection.invoke(step.invoke, ...args), `${step.invoke} to complete`);
    } catch (error) {
      if (typeof step.error === "string" && String(error.message).includes(step.error)) return;
      throw error;
    }
    if (typeof step.error === "string") throw new Error(`${step.invoke} succeeded, expected an error`);
    if ("result" in step && !isDeepStrictEqual(result ?? null, step.result)) {
      throw new Error(`${step.invoke} returned ${JSON.stringify(result)}, expected ${JSON.stringify(step.result)}`);
    }
    return;
  }
  if (typeof step.send === "string") {
    await withTimeout(connection.send(step.send, ...(step.args ?? [])), `${step.send} to be sent`);
    return;
  }
  if (typeof step.expect === "string") {
    const args = await withTimeout(nextEvent(step.expect), `event ${step.expect}`);
    if ("args" in step && !isDeepStrictEqual(args, step.args)) {
      throw new Error(`${step.expect} carried ${JSON.stringify(args)}, expected ${JSON.stringify(step.args)}`);
    }
    return;
  }
  if (typeof step.http === "string") {
    const url = new URL(step.path ?? "/", hubUrl);
    const response = await withTimeout(
      fetch(url, {
        method: step.http,
        headers: { Authorization: `Bearer ${accessToken}`, "Content-Type": "application/json" },
        body: step.body === undefined ? undefined : JSON.stringify(step.body),
      }),
      `${step.http} ${url.pathname}`,
    );
    const ok = step.status === undefined ? response.ok : response.status === step.status;
    if (!ok) throw new Error(`${step.http} ${url.pathname} answered ${response.status}`);
    return;
  }
  if (step.reconnected === true) {
    const seen = reconnections;
    await withTimeout(
      new Promise((resolve) => (reconnections > seen ? resolve() : reconnectWaiters.push(resolve))),
      "an automatic reconnection",
    );
    return;
  }
  throw new Error(`unknown step ${JSON.stringify(step)}`);
}

async function main() {
  const startError = steps.find((step) => typeof step.expectStartError === "string");
  if (startError) {
    if (steps.length !== 1) fail("expectStartError must be the only step");
    try {
      await withTimeout(connection.start(), "the connection to start");
    } catch (error) {
      if (String(error.message).includes(startError.expectStartError)) {
        console.log(`[conformance] start refused as expected: ${error.message}`);
        return;
      }
      fail(`start failed with "${error.message}", expected "${startError.expectStartError}"`);
    }
    await connection.stop();
    fail("start succeeded, expected it to fail");
  }

  try {
    await withTimeout(connection.start(), "the connection to start");
  } catch (error) {
    fail(`start: ${error.message}`);
  }
  for (const [index, step] of steps.entries()) {
    try {
      await runStep(step);
    } catch (error) {
      fail(`step ${index + 1} ${JSON.stringify(step)}: ${error.message}`);
    }
    console.log(`[conformance] ok ${index + 1} ${JSON.stringify(step)}`);
  }
  await connection.stop();
}

await main();
process.exit(0);
