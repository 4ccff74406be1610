// Runs the platform's published JavaScript client against velk_server on
// 127.0.0.1: accounts, friends, presence, invitations, the match room,
// renewal and sign-out. Usage: node conformance.mjs PATH/TO/velk_server
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import WebSocket from "ws";

// The client library expects a browser's globals.
globalThis.WebSocket = WebSocket;
globalThis.window = globalThis;
const { Client } = await import("@heroiclabs/nakama-js");

const serverPath = process.argv[2];
const serverKey = process.argv[3];
if (!serverPath || !serverKey) {
  console.log("usage: node conformance.mjs VELK_SERVER SERVER_KEY");
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), "velk-js-"));
writeFileSync(join(dir, "config.json"), JSON.stringify({ password_iterations: 100000 }));
const server = spawn(serverPath, ["--port", "0", "--data-dir", join(dir, "data"), "--config", join(dir, "config.json")], {
  stdio: ["ignore", "pipe", "pipe"],
});
let serverErr = "";
server.stderr.on("data", (d) => (serverErr += d));

const sockets = [];
function finish(code) {
  for (const s of sockets) {
    try { s.disconnect(false); } catch {}
  }
  server.kill("SIGTERM");
  rmSync(dir, { recursive: true, force: true });
  process.exit(code);
}

function describe(e) {
  if (e && typeof e.status === "number") return `HTTP ${e.status}`;
  if (e instanceof Error) return e.message;
  return JSON.stringify(e);
}

let passed = 0;
async function step(name, fn) {
  try {
    await fn();
    passed++;
    console.log(`ok   ${name}`);
  } catch (e) {
    console.log(`FAILED step "${name}": ${describe(e)}`);
    if (serverErr) console.log("server said:\n" + serverErr.split("\n").slice(-20).join("\n"));
    finish(1);
  }
}

function check(cond, what) {
  if (!cond) throw new Error(what);
}

// Resolves with the first event that `accept` takes, or fails after a while.
function waitFor(target, handler, accept, ms = 3000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`nothing arrived on ${handler}`)), ms);
    target[handler] = (ev) => {
      if (accept(ev)) {
        clearTimeout(timer);
        target[handler] = () => {};
        resolve(ev);
      }
    };
  });
}

function silence(target, handler, ms = 400) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(resolve, ms);
    target[handler] = (ev) => {
      clearTimeout(timer);
      reject(new Error(`unexpected ${handler}: ${JSON.stringify(ev)}`));
    };
  });
}

const decode = (bytes) => JSON.parse(new TextDecoder().decode(bytes));

const port = await new Promise((resolve, reject) => {
  let out = "";
  const timer = setTimeout(() => reject(new Error("the server did not start")), 20000);
  server.stdout.on("data", (d) => {
    out += d;
    const m = /listening on [^:\s]+:(\d+)/.exec(out);
    if (m) {
      clearTimeout(timer);
      resolve(Number(m[1]));
    }
  });
  server.on("exit", (code) => reject(new Error(`the server exited (${code}): ${serverErr}`)));
}).catch((e) => {
  console.log(`FAILED step "start the server": ${e.message}`);
  finish(1);
});

const client = new Client(serverKey, "127.0.0.1", String(port), false);
const a = { email: "alpha@example.com", name: "Js_Alpha" };
const b = { email: "beta@example.com", name: "Js_Beta" };
const password = "js-password-1";

await step("authenticate both users", async () => {
  for (const u of [a, b]) {
    u.session = await client.authenticateEmail(u.email, password, true, u.name);
    check(u.session.created, "account created");
    check(u.session.username === u.name, "user name in the token");
  }
  const again = await client.authenticateEmail(a.email, password, false);
  check(!again.created && again.user_id === a.session.user_id, "login finds the account");
});

await step("get accounts", async () => {
  for (const u of [a, b]) {
    const acc = await client.getAccount(u.session);
    check(acc.user.username === u.name, "user name");
    check(acc.email === u.email, "e-mail");
    u.id = acc.user.id;
  }
});

await step("befriend", async () => {
  check(await client.addFriends(a.session, [b.id]), "A asks B");
  check(await client.addFriends(b.session, [a.id]), "B accepts");
});

await step("list friends", async () => {
  const list = await client.listFriends(a.session);
  check(list.friends.length === 1, "one friend");
  check(list.friends[0].user.id === b.id, "B is the friend");
  check((list.friends[0].state ?? 0) === 0, "mutual");
});

await step("connect with status", async () => {
  for (const u of [a, b]) {
    u.socket = client.createSocket(false, false);
    sockets.push(u.socket);
    await u.socket.connect(u.session, true);
  }
});

await step("follow and see a status update", async () => {
  const status = await b.socket.followUsers([a.id]);
  check(status.presences.some((p) => p.user_id === a.id), "A's session in the snapshot");
  const seen = waitFor(b.socket, "onstatuspresence", (ev) => (ev.joins || []).some((j) => j.status === "available"));
  await a.socket.updateStatus("available");
  const ev = await seen;
  check((ev.leaves || []).length === 1, "the old status leaves");
});

let invitation;
await step("invite and get notification 101", async () => {
  const note = waitFor(b.socket, "onnotification", (n) => n.code === 101);
  const reply = await client.rpc(a.session, "velk_invitation", { action: "send", target: b.id, cloth_theme: "blue" });
  invitation = reply.payload;
  check(invitation.state === "pending", "pending");
  const n = await note;
  check(n.content.id === invitation.id, "the notification holds the record");
});

await step("accept and get notification 102", async () => {
  const note = waitFor(a.socket, "onnotification", (n) => n.code === 102);
  const reply = await client.rpc(b.session, "velk_invitation", { action: "accept", id: invitation.id });
  check(reply.payload.state === "accepted" && reply.payload.match_id, "accepted with a room");
  const n = await note;
  check(n.content.match_id === reply.payload.match_id, "the host learns the room");
  invitation = reply.payload;
});

await step("join the match", async () => {
  for (const u of [a, b]) {
    const match = await u.socket.joinMatch(invitation.match_id);
    check(match.match_id === invitation.match_id, "joined the room");
  }
});

await step("send READY and get MATCH_INFO", async () => {
  const infos = [a, b].map((u) => waitFor(u.socket, "onmatchdata", (m) => m.op_code === 3));
  for (const u of [a, b]) await u.socket.sendMatchState(invitation.match_id, 2, "{}");
  for (const m of await Promise.all(infos)) {
    const info = decode(m.data);
    check(info.host_name === a.name && info.guest_name === b.name, "both names");
    check(!m.presence, "no sender");
  }
});

await step("relay LOADED with the sender's presence", async () => {
  const got = waitFor(b.socket, "onmatchdata", (m) => m.op_code === 7);
  await a.socket.sendMatchState(invitation.match_id, 7, JSON.stringify({ loaded: true }));
  const m = await got;
  check(m.presence && m.presence.user_id === a.id, "sender presence");
  check(decode(m.data).loaded === true, "payload");
});

await step("relay a SHOT with the sender's presence", async () => {
  const got = waitFor(b.socket, "onmatchdata", (m) => m.op_code === 4);
  await a.socket.sendMatchState(invitation.match_id, 4, JSON.stringify({ dir: [1, 0], offset: [0, 0], v0: 3, elevation: 0 }));
  const m = await got;
  check(m.presence.user_id === a.id, "sender presence");
  check(decode(m.data).v0 === 3, "payload");
});

await step("the other player's SHOT is dropped", async () => {
  const quiet = silence(a.socket, "onmatchdata");
  await b.socket.sendMatchState(invitation.match_id, 4, JSON.stringify({ v0: 1 }));
  await quiet;
});

let oldRefresh;
await step("refresh the session", async () => {
  oldRefresh = a.session.refresh_token;
  const before = a.session.token;
  await new Promise((r) => setTimeout(r, 1100));  // a new second: a new token
  await client.sessionRefresh(a.session);
  check(a.session.token !== before, "a new token");
  const acc = await client.getAccount(a.session);
  check(acc.user.id === a.id, "the new token works");
});

await step("log out and find the old refresh token refused", async () => {
  check(await client.sessionLogout(a.session, a.session.token, a.session.refresh_token), "signed out");
  let refused = false;
  try {
    await client.sessionRefresh({ ...a.session, refresh_token: oldRefresh, update() {} });
  } catch (e) {
    refused = e.status === 401;
  }
  check(refused, "the old refresh token gets 401");
});

console.log(`${passed} passed, 0 failed`);
finish(0);
