// Runs the shell's start-up scripts against a stand-in window and checks what the page sees:
// the desktop flag, the bridge's requests and answers, and the alert/confirm replacements.
//   node startup_scripts_test.mjs <quorvel_print_scripts>
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';

const key = 'Key.-:+=^!/*?&<>()[]{';
const [bridgeScript, dialogScript] = execFileSync(process.argv[2], [key], { encoding: 'utf8' }).split('\n//----\n');

function makeWindow(answer) {
  const requests = [];
  const window = {
    Headers,
    fetch: async (url, init) => {
      requests.push({ url, init });
      const { status, body } = answer(url, init);
      return new Response(body, { status, headers: { 'Content-Type': 'application/json' } });
    },
  };
  return { window, requests };
}

const header = (init, name) => new Headers(init.headers).get(name);

function load(window) {
  new Function('window', bridgeScript)(window);
  new Function('window', dialogScript)(window);
}

const results = [];
async function test(name, body) {
  try {
    await body();
    results.push(`ok ${name}`);
  } catch (error) {
    results.push(`FAILED ${name}: ${error.stack}`);
  }
}

await test('desktop flag is a read-only true', () => {
  const { window } = makeWindow(() => ({ status: 200, body: 'null' }));
  load(window);
  assert.equal(window.__QUORVEL_DESKTOP__, true);
  const flag = Object.getOwnPropertyDescriptor(window, '__QUORVEL_DESKTOP__');
  assert.equal(flag.writable, false);
  assert.equal(flag.configurable, false);
  assert.throws(() => { 'use strict'; window.__QUORVEL_DESKTOP__ = false; });
  assert.ok(Object.isFrozen(window.__QUORVEL_BRIDGE__));
  assert.equal(Object.keys(window.__QUORVEL_BRIDGE__).join(), 'invoke');
  load(window);  // a second run changes nothing and does not throw
});

await test('bytes travel raw with the key and the caller headers', async () => {
  const { window, requests } = makeWindow(() => ({ status: 200, body: 'null' }));
  load(window);
  const bytes = new Uint8Array([1, 2, 3, 250]);
  const result = await window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', bytes, {
    path: encodeURIComponent('/tmp/out/Card.png'),
    options: '{}',
    'content-type': 'text/plain',
    'quorvel-bridge-key': 'not the key',
  });
  assert.equal(result, null);
  const { url, init } = requests[0];
  assert.equal(url, 'ipc://localhost/plugin%3Afs%7Cwrite_file');
  assert.equal(init.method, 'POST');
  assert.equal(header(init, 'Quorvel-Bridge-Key'), key);
  assert.equal(header(init, 'Content-Type'), 'application/octet-stream');
  assert.equal(header(init, 'path'), '%2Ftmp%2Fout%2FCard.png');
  assert.equal(header(init, 'options'), '{}');
  assert.equal(init.body, bytes);
});

await test('JSON payloads: absent is {}, maps become objects, byte arrays become number arrays', async () => {
  const { window, requests } = makeWindow(() => ({ status: 200, body: '"C:\\\\out"' }));
  load(window);
  assert.equal(await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open'), 'C:\\out');
  await window.__QUORVEL_BRIDGE__.invoke('x', { m: new Map([['a', 1]]), b: new Uint8Array([7, 8]) });
  assert.equal(requests[0].init.body, '{}');
  assert.equal(header(requests[0].init, 'Content-Type'), 'application/json');
  assert.equal(requests[1].init.body, '{"m":{"a":1},"b":[7,8]}');
});

await test('the key never meets an accessor the page put on Object.prototype', async () => {
  const seen = [];
  const names = ['Quorvel-Bridge-Key', 'headers', 'method', 'body', 'signal', 'value', 'get', 'set', 'writable'];
  // Descriptors without a prototype, so that the accessors below do not trip their own set-up.
  const accessor = (name) => Object.assign(Object.create(null), {
    configurable: true,
    get() { seen.push(`get ${name}`); return undefined; },
    set(value) { seen.push(`set ${name} ${String(value)}`); },
  });
  const remove = () => names.forEach((name) => delete Object.prototype[name]);
  let sent;
  const window = {
    Headers,
    // Stands in for the engine: what it reads from the options is checked once the call is over.
    fetch: async (url, init) => {
      remove();
      sent = init;
      return new Response('null', { status: 200 });
    },
  };
  load(window);
  try {
    for (const name of names) Object.defineProperty(Object.prototype, name, accessor(name));
    await window.__QUORVEL_BRIDGE__.invoke('plugin:path|join', { paths: ['a'] }, { path: 'x' });
  } finally {
    remove();
  }
  assert.deepEqual(seen, []);
  assert.equal(Object.getPrototypeOf(sent), null);
  assert.equal(Object.getPrototypeOf(sent.headers), null);
  assert.equal(sent.headers['Quorvel-Bridge-Key'], key);
  assert.equal(sent.headers.path, 'x');
});

await test('error answers reject with the error text', async () => {
  const { window } = makeWindow(() => ({ status: 400, body: '"forbidden path: /x"' }));
  load(window);
  await assert.rejects(window.__QUORVEL_BRIDGE__.invoke('plugin:fs|exists', { path: '/x' }),
    (error) => error === 'forbidden path: /x');
});

await test('alert returns at once; confirm resolves true only for Ok', async () => {
  let answer = 'Ok';
  const { window, requests } = makeWindow(() => ({ status: 200, body: JSON.stringify(answer) }));
  load(window);
  assert.equal(window.alert('Saved'), undefined);
  assert.deepEqual(JSON.parse(requests[0].init.body), { message: 'Saved' });
  assert.equal(requests[0].url, 'ipc://localhost/plugin%3Adialog%7Cmessage');
  const pending = window.confirm('Replace?');
  assert.ok(pending instanceof Promise);
  assert.equal(await pending, true);
  assert.deepEqual(JSON.parse(requests[1].init.body), { message: 'Replace?', buttons: 'OkCancel' });
  answer = 'Cancel';
  assert.equal(await window.confirm(42), false);
  assert.equal(JSON.parse(requests[2].init.body).message, '42');
});

await test('confirm is false when the call fails', async () => {
  const { window } = makeWindow(() => ({ status: 403, body: '"invalid bridge key"' }));
  load(window);
  assert.equal(await window.confirm('x'), false);
  window.alert('no unhandled rejection');
  await new Promise((resolve) => setTimeout(resolve, 10));
});

console.log(results.join('\n'));
process.exit(results.some((line) => line.startsWith('FAILED')) ? 1 : 0);
