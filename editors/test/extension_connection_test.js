// The VS Code extension's connection to its language server, without VS
// Code: the Content-Length framing of messages, and requests, answers,
// errors, server requests and notifications with a stub server over a
// pipe. Run with node; exits non-zero on a failure.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const path = require('path');

const extension = require(path.join(__dirname, '..', 'vscode', 'extension.js'));
const { encodeMessage, MessageReader, Connection } = extension;

function framing() {
  const messages = [
    { jsonrpc: '2.0', id: 1, method: 'initialize', params: {} },
    { jsonrpc: '2.0', method: 'note', params: { text: '歌詞 |4,8| "a\\"b"' } },
    { jsonrpc: '2.0', id: 2, result: null },
  ];
  const bytes = Buffer.concat(messages.map(encodeMessage));
  // The length counts bytes: a Japanese character is three of them.
  assert.match(encodeMessage(messages[1]).toString('utf8'), /^Content-Length: (\d+)\r\n\r\n/);
  const length = Number(/^Content-Length: (\d+)/.exec(encodeMessage(messages[1]).toString())[1]);
  assert.strictEqual(length, Buffer.byteLength(JSON.stringify(messages[1]), 'utf8'));

  // Whole, byte by byte, and in chunks of 7: the same messages.
  for (const size of [bytes.length, 1, 7]) {
    const got = [];
    const reader = new MessageReader((m) => got.push(m));
    for (let i = 0; i < bytes.length; i += size) reader.push(bytes.subarray(i, i + size));
    assert.deepStrictEqual(got, messages, `chunks of ${size}`);
  }

  // Another header beside the length; a header without a length and a body
  // that is not JSON are skipped.
  const got = [];
  const reader = new MessageReader((m) => got.push(m));
  reader.push(Buffer.from('Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n' +
    'Content-Length: 13\r\n\r\n{"result":1}\n'));
  reader.push(Buffer.from('X-Nothing: 1\r\n\r\nContent-Length: 3\r\n\r\n{x}'));
  reader.push(encodeMessage({ id: 3, result: 'ok' }));
  assert.deepStrictEqual(got, [{ result: 1 }, { id: 3, result: 'ok' }]);
}

// The stub server: answers initialize (checking the offered position
// encodings), asks the client something once initialized, then publishes
// diagnostics; refuses "fail"; ends on exit after shutdown.
const STUB = `
const { encodeMessage, MessageReader } = require(process.argv[1]);
let shutdown = false;
const send = (m) => process.stdout.write(encodeMessage(m));
const reader = new MessageReader((m) => {
  if (m.method === 'initialize') {
    const offered = m.params.capabilities.general.positionEncodings;
    send({ jsonrpc: '2.0', id: m.id, result: { capabilities: { positionEncoding: offered[0],
      textDocumentSync: 1 }, serverInfo: { name: 'stub' } } });
  } else if (m.method === 'initialized') {
    send({ jsonrpc: '2.0', id: 'ask', method: 'client/registerCapability', params: { registrations: [] } });
  } else if (m.id === 'ask') {
    send({ jsonrpc: '2.0', method: 'textDocument/publishDiagnostics', params: { uri: 'file:///s.epl',
      answered: m.result, diagnostics: [{ range: { start: { line: 2, character: 4 },
      end: { line: 2, character: 5 } }, severity: 1, message: 'パラメータがありません。' }] } });
  } else if (m.method === 'fail') {
    send({ jsonrpc: '2.0', id: m.id, error: { code: -32601, message: 'no such method' } });
  } else if (m.method === 'shutdown') {
    shutdown = true;
    send({ jsonrpc: '2.0', id: m.id, result: null });
  } else if (m.method === 'exit') {
    process.exit(shutdown ? 0 : 1);
  }
});
process.stdin.on('data', (chunk) => reader.push(chunk));
process.stdin.on('end', () => process.exit(1));
`;

async function connection() {
  // The stub reads with the extension's own reader.
  const server = childProcess.spawn(process.execPath,
    ['-e', STUB, path.join(__dirname, '..', 'vscode', 'extension.js')],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => server.on('exit', resolve));
  const c = new Connection(server.stdin, server.stdout);
  const published = new Promise((resolve) => c.onNotification('textDocument/publishDiagnostics', resolve));

  const init = await c.request('initialize', {
    processId: process.pid, capabilities: { general: { positionEncodings: ['utf-16'] } } });
  assert.strictEqual(init.capabilities.positionEncoding, 'utf-16');
  c.notify('initialized', {});
  const diagnostics = await published;
  assert.strictEqual(diagnostics.answered, null, 'a request of the server is answered');
  assert.strictEqual(diagnostics.diagnostics[0].range.start.line, 2);
  assert.strictEqual(diagnostics.diagnostics[0].message, 'パラメータがありません。');
  await assert.rejects(c.request('fail', {}), (error) => error.code === -32601 &&
    error.message === 'no such method');
  assert.strictEqual(await c.request('shutdown', null), null);
  c.notify('exit', null);
  assert.strictEqual(await ended, 0);
  c.close(new Error('stopped'));
  await assert.rejects(c.request('hover', {}), /not running/);
}

// The client in a stand-in of VS Code's API, with a stub plmc-lsp: the
// documents it sends, the diagnostics it shows, and hover, completion and
// definition answers turned into VS Code's objects.
const SERVER = `#!${process.execPath}
const { encodeMessage, MessageReader } = require(${JSON.stringify(path.join(__dirname, '..', 'vscode', 'extension.js'))});
const send = (m) => process.stdout.write(encodeMessage(m));
const seen = [];
const reader = new MessageReader((m) => {
  seen.push(m.method);
  const answer = (result) => send({ jsonrpc: '2.0', id: m.id, result });
  if (m.method === 'initialize') answer({ capabilities: { textDocumentSync: 1 } });
  else if (m.method === 'textDocument/didOpen' || m.method === 'textDocument/didChange') {
    const text = m.params.textDocument.text || m.params.contentChanges[0].text;
    send({ jsonrpc: '2.0', method: 'textDocument/publishDiagnostics', params: {
      uri: m.params.textDocument.uri, diagnostics: [{ severity: 2, message: seen.join(' ') + ' ' + text,
      range: { start: { line: 0, character: 1 }, end: { line: 0, character: 3 } } }] } });
  } else if (m.method === 'textDocument/hover') {
    answer({ contents: { kind: 'markdown', value: '**Wait**(step)' } });
  } else if (m.method === 'textDocument/completion') {
    answer({ isIncomplete: false, items: [{ label: 'Wait', kind: 3, detail: 'time += step',
      insertText: 'Wait(\${1:step});', insertTextFormat: 2 }] });
  } else if (m.method === 'textDocument/definition') {
    answer({ uri: 'file:///show/setup.epl', range: { start: { line: 0, character: 0 },
      end: { line: 0, character: 0 } } });
  } else if (m.method === 'shutdown') answer(null);
  else if (m.method === 'exit') process.exit(0);
});
process.stdin.on('data', (chunk) => reader.push(chunk));
process.stdin.on('end', () => process.exit(1));
`;

function fakeVscode(serverPath, documents) {
  const listeners = { open: [], change: [], close: [] };
  const providers = {};
  const collection = new Map();
  class Range {
    constructor(a, b, c, d) { this.start = { line: a, character: b }; this.end = { line: c, character: d }; }
  }
  const vscode = {
    Range,
    Diagnostic: class { constructor(range, message, severity) { Object.assign(this, { range, message, severity }); } },
    DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
    MarkdownString: class {
      constructor(value = '') { this.value = value; }
      appendText(text) { this.value += text; return this; }
    },
    Hover: class { constructor(contents, range) { Object.assign(this, { contents, range }); } },
    CompletionItem: class { constructor(label, kind) { Object.assign(this, { label, kind }); } },
    CompletionItemKind: { Function: 2 },
    CompletionList: class { constructor(items, isIncomplete) { Object.assign(this, { items, isIncomplete }); } },
    SnippetString: class { constructor(value) { this.value = value; } },
    Location: class { constructor(uri, range) { Object.assign(this, { uri, range }); } },
    Uri: { parse: (text) => ({ text, toString: () => text }) },
    languages: {
      createDiagnosticCollection: () => ({
        set: (uri, list) => collection.set(uri.toString(), list),
        delete: (uri) => collection.delete(uri.toString()),
        dispose() {},
      }),
      registerHoverProvider: (selector, p) => { providers.hover = p; return { dispose() {} }; },
      registerCompletionItemProvider: (selector, p) => { providers.completion = p; return { dispose() {} }; },
      registerDefinitionProvider: (selector, p) => { providers.definition = p; return { dispose() {} }; },
    },
    window: {
      createOutputChannel: () => ({ append() {}, appendLine() {}, dispose() {} }),
      showWarningMessage: (text) => { throw new Error(text); },
    },
    workspace: {
      getConfiguration: () => ({ get: (key, fallback) => (key === 'server.path' ? serverPath : fallback) }),
      workspaceFolders: [{ uri: { scheme: 'file', fsPath: path.dirname(serverPath),
        toString: () => 'file://' + path.dirname(serverPath) }, name: 'show' }],
      textDocuments: documents,
      onDidOpenTextDocument: (f) => { listeners.open.push(f); return { dispose() {} }; },
      onDidChangeTextDocument: (f) => { listeners.change.push(f); return { dispose() {} }; },
      onDidCloseTextDocument: (f) => { listeners.close.push(f); return { dispose() {} }; },
    },
  };
  return { vscode, listeners, providers, collection };
}

async function client() {
  const fs = require('fs');
  const os = require('os');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'epl-extension-'));
  const serverPath = path.join(folder, 'plmc-lsp');
  fs.writeFileSync(serverPath, SERVER, { mode: 0o755 });
  const document = (uri, text, languageId = 'epl') => ({
    uri: { toString: () => uri }, languageId, version: 1, isClosed: false, getText: () => text });
  const show = document('file:///show/show.epl', 'Wiat(1);');
  const fake = fakeVscode(serverPath, [show, document('file:///show/notes.txt', 'x', 'plaintext')]);
  const Module = require('module');
  const load = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? fake.vscode : load.call(this, request, ...rest);
  };
  const waitFor = async (check) => {
    for (let i = 0; i < 200 && !check(); ++i) await new Promise((r) => setTimeout(r, 10));
    assert.ok(check());
  };
  try {
    const context = { subscriptions: [] };
    extension.activate(context);
    const shown = () => fake.collection.get('file:///show/show.epl');
    await waitFor(() => shown() !== undefined);
    assert.strictEqual(shown()[0].message, 'initialize initialized textDocument/didOpen Wiat(1);');
    assert.strictEqual(shown()[0].severity, fake.vscode.DiagnosticSeverity.Warning);
    assert.deepStrictEqual(shown()[0].range.start, { line: 0, character: 1 });
    assert.strictEqual(fake.collection.size, 1, 'only EPL documents are sent');

    show.version = 2;
    show.getText = () => 'Wait(1);';
    fake.listeners.change.forEach((f) => f({ document: show }));
    await waitFor(() => shown()[0].message.endsWith('didChange Wait(1);'));

    const token = { onCancellationRequested: () => ({ dispose() {} }) };
    const at = { line: 0, character: 1 };
    const hover = await fake.providers.hover.provideHover(show, at, token);
    assert.strictEqual(hover.contents.value, '**Wait**(step)');
    const completion = await fake.providers.completion.provideCompletionItems(show, at, token);
    assert.strictEqual(completion.items[0].label, 'Wait');
    assert.strictEqual(completion.items[0].kind, 2, 'a function, counted from 0');
    assert.strictEqual(completion.items[0].insertText.value, 'Wait(${1:step});');
    const definition = await fake.providers.definition.provideDefinition(show, at, token);
    assert.strictEqual(definition[0].uri.toString(), 'file:///show/setup.epl');

    fake.listeners.close.forEach((f) => f(show));
    assert.strictEqual(shown(), undefined, 'a closed document keeps no diagnostics');
    await extension.deactivate();
  } finally {
    Module._load = load;
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const timer = setTimeout(() => {
  console.error('timed out');
  process.exit(1);
}, 20000);
framing();
connection().then(client).then(() => {
  clearTimeout(timer);
  console.log('extension connection: all passed');
}, (error) => {
  console.error(error);
  process.exit(1);
});
