// The EPL extension: a client of the language server plmc-lsp, in plain
// JavaScript with no package but VS Code's API and node's child_process.
//
// The server runs in the workspace folder and speaks JSON-RPC on its
// standard input and output, each message framed by a Content-Length
// header. The client sends every open EPL document in full on open and on
// each change, shows the diagnostics the server publishes, and forwards
// hover, completion and go-to-definition requests to it.
'use strict';

const childProcess = require('child_process');

// --- Framing: "Content-Length: N\r\n\r\n" and N bytes of UTF-8 JSON. ---

function encodeMessage(message) {
  const body = Buffer.from(JSON.stringify(message), 'utf8');
  return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`, 'ascii'), body]);
}

// Gathers the bytes of a stream into messages; `onMessage` receives each
// parsed message. A header without a length or a body that is not JSON is
// skipped.
class MessageReader {
  constructor(onMessage) {
    this.buffer = Buffer.alloc(0);
    this.onMessage = onMessage;
  }

  push(chunk) {
    this.buffer = this.buffer.length ? Buffer.concat([this.buffer, chunk]) : chunk;
    for (;;) {
      const headerEnd = this.buffer.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const header = this.buffer.subarray(0, headerEnd).toString('ascii');
      const length = /(?:^|\r\n)Content-Length:\s*(\d+)/i.exec(header);
      const start = headerEnd + 4;
      if (!length) {
        this.buffer = this.buffer.subarray(start);
        continue;
      }
      const end = start + parseInt(length[1], 10);
      if (this.buffer.length < end) return;
      const body = this.buffer.subarray(start, end).toString('utf8');
      this.buffer = this.buffer.subarray(end);
      let message;
      try {
        message = JSON.parse(body);
      } catch (error) {
        continue;
      }
      this.onMessage(message);
    }
  }
}

// --- JSON-RPC over a child process's standard input and output. ---

class Connection {
  // `input` is the stream the server reads, `output` the one it writes.
  constructor(input, output) {
    this.input = input;
    this.nextId = 1;
    this.pending = new Map();
    this.notificationHandlers = new Map();
    this.closed = false;
    this.reader = new MessageReader((message) => this.dispatch(message));
    output.on('data', (chunk) => this.reader.push(chunk));
    input.on('error', () => this.close(new Error('the language server stopped')));
  }

  // Sends a request; the promise holds its result, or fails with its error.
  request(method, params) {
    if (this.closed) return Promise.reject(new Error('the language server is not running'));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.send({ jsonrpc: '2.0', id, method, params });
    });
  }

  // The id the next request will have, for cancelling it.
  peekId() {
    return this.nextId;
  }

  notify(method, params) {
    if (!this.closed) this.send({ jsonrpc: '2.0', method, params });
  }

  onNotification(method, handler) {
    this.notificationHandlers.set(method, handler);
  }

  send(message) {
    this.input.write(encodeMessage(message));
  }

  dispatch(message) {
    if (message.method === undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) {
        waiting.reject(Object.assign(new Error(message.error.message), { code: message.error.code }));
      } else {
        waiting.resolve(message.result === undefined ? null : message.result);
      }
    } else if (message.id !== undefined) {
      // A request of the server (registrations, progress): accepted, with
      // nothing to answer.
      this.send({ jsonrpc: '2.0', id: message.id, result: null });
    } else {
      const handler = this.notificationHandlers.get(message.method);
      if (handler) handler(message.params);
    }
  }

  // Fails every request still waiting; later ones fail at once.
  close(error) {
    this.closed = true;
    for (const waiting of this.pending.values()) waiting.reject(error);
    this.pending.clear();
  }
}

// --- The client in VS Code. ---

const SELECTOR = { language: 'epl' };

class Client {
  constructor(vscode, context) {
    this.vscode = vscode;
    this.context = context;
    this.diagnostics = vscode.languages.createDiagnosticCollection('plmc');
    this.output = vscode.window.createOutputChannel('EPL language server');
    this.opened = new Set();
    this.connection = null;
    this.process = null;
  }

  start() {
    const vscode = this.vscode;
    const command = vscode.workspace.getConfiguration('epl').get('server.path', 'plmc-lsp');
    const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
    const cwd = folder && folder.uri.scheme === 'file' ? folder.uri.fsPath : undefined;
    const server = childProcess.spawn(command, [], { cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    this.process = server;
    this.connection = new Connection(server.stdin, server.stdout);
    server.stderr.on('data', (chunk) => this.output.append(chunk.toString('utf8')));
    server.on('error', (error) => {
      this.connection.close(error);
      vscode.window.showWarningMessage(
        `EPL: the language server "${command}" could not be started (${error.message}). ` +
          'Highlighting works without it; set epl.server.path to plmc-lsp.');
    });
    server.on('exit', (code, signal) => {
      this.connection.close(new Error('the language server stopped'));
      if (!this.stopping) this.output.appendLine(`plmc-lsp ended (${signal || code}).`);
    });
    this.connection.onNotification('textDocument/publishDiagnostics', (params) =>
      this.publish(params));

    const context = this.context;
    context.subscriptions.push(
      this.diagnostics,
      this.output,
      vscode.workspace.onDidOpenTextDocument((document) => this.didOpen(document)),
      vscode.workspace.onDidChangeTextDocument((event) => this.didChange(event.document)),
      vscode.workspace.onDidCloseTextDocument((document) => this.didClose(document)),
      vscode.languages.registerHoverProvider(SELECTOR, {
        provideHover: (document, position, token) => this.hover(document, position, token),
      }),
      vscode.languages.registerCompletionItemProvider(SELECTOR, {
        provideCompletionItems: (document, position, token) =>
          this.complete(document, position, token),
      }, '@'),
      vscode.languages.registerDefinitionProvider(SELECTOR, {
        provideDefinition: (document, position, token) => this.definition(document, position, token),
      }));

    this.ready = this.connection
      .request('initialize', {
        processId: process.pid,
        clientInfo: { name: 'EPL for VS Code', version: context.extension
          ? context.extension.packageJSON.version : undefined },
        rootUri: folder ? folder.uri.toString() : null,
        workspaceFolders: folder ? [{ uri: folder.uri.toString(), name: folder.name }] : null,
        capabilities: {
          general: { positionEncodings: ['utf-16'] },
          textDocument: {
            synchronization: { dynamicRegistration: false, didSave: false },
            publishDiagnostics: { relatedInformation: false },
            hover: { contentFormat: ['markdown', 'plaintext'] },
            completion: { completionItem: { snippetSupport: true } },
            definition: { linkSupport: true },
          },
        },
      })
      .then(() => {
        this.connection.notify('initialized', {});
        for (const document of vscode.workspace.textDocuments) this.didOpen(document);
        return true;
      })
      .catch((error) => {
        this.output.appendLine(`plmc-lsp: ${error.message}`);
        return false;
      });
  }

  isEpl(document) {
    return document.languageId === 'epl' && !document.isClosed;
  }

  didOpen(document) {
    if (!this.isEpl(document) || this.opened.has(document.uri.toString())) return;
    this.ready.then((running) => {
      if (!running || document.isClosed) return;
      const uri = document.uri.toString();
      if (this.opened.has(uri)) return;
      this.opened.add(uri);
      this.connection.notify('textDocument/didOpen', {
        textDocument: { uri, languageId: 'epl', version: document.version, text: document.getText() },
      });
    });
  }

  didChange(document) {
    const uri = document.uri.toString();
    if (!this.opened.has(uri)) return;
    this.connection.notify('textDocument/didChange', {
      textDocument: { uri, version: document.version },
      contentChanges: [{ text: document.getText() }],
    });
  }

  didClose(document) {
    const uri = document.uri.toString();
    if (!this.opened.delete(uri)) return;
    this.connection.notify('textDocument/didClose', { textDocument: { uri } });
    this.diagnostics.delete(document.uri);
  }

  publish(params) {
    const vscode = this.vscode;
    const severities = [undefined, vscode.DiagnosticSeverity.Error,
      vscode.DiagnosticSeverity.Warning, vscode.DiagnosticSeverity.Information,
      vscode.DiagnosticSeverity.Hint];
    const diagnostics = (params.diagnostics || []).map((d) => {
      const diagnostic = new vscode.Diagnostic(this.range(d.range), d.message,
        severities[d.severity] === undefined ? vscode.DiagnosticSeverity.Error : severities[d.severity]);
      diagnostic.source = d.source || 'plmc';
      if (d.code !== undefined) diagnostic.code = d.code;
      return diagnostic;
    });
    this.diagnostics.set(vscode.Uri.parse(params.uri), diagnostics);
  }

  range(r) {
    return new this.vscode.Range(r.start.line, r.start.character, r.end.line, r.end.character);
  }

  // A request about a place of a document, cancelled with its token.
  async ask(method, document, position, token) {
    if (!(await this.ready) || !this.opened.has(document.uri.toString())) return null;
    const id = this.connection.peekId();
    const cancel = token.onCancellationRequested(() =>
      this.connection.notify('$/cancelRequest', { id }));
    try {
      return await this.connection.request(method, {
        textDocument: { uri: document.uri.toString() },
        position: { line: position.line, character: position.character },
      });
    } catch (error) {
      return null;
    } finally {
      cancel.dispose();
    }
  }

  markdown(contents) {
    const vscode = this.vscode;
    if (typeof contents === 'string') return new vscode.MarkdownString(contents);
    if (Array.isArray(contents)) {
      return new vscode.MarkdownString(contents.map((c) => (typeof c === 'string' ? c
        : '```' + c.language + '\n' + c.value + '\n```')).join('\n\n'));
    }
    if (contents.kind === 'plaintext') return new vscode.MarkdownString().appendText(contents.value);
    if (contents.kind === 'markdown') return new vscode.MarkdownString(contents.value);
    return new vscode.MarkdownString('```' + contents.language + '\n' + contents.value + '\n```');
  }

  async hover(document, position, token) {
    const result = await this.ask('textDocument/hover', document, position, token);
    if (!result || !result.contents) return undefined;
    return new this.vscode.Hover(this.markdown(result.contents),
      result.range ? this.range(result.range) : undefined);
  }

  async complete(document, position, token) {
    const vscode = this.vscode;
    const result = await this.ask('textDocument/completion', document, position, token);
    if (!result) return undefined;
    const items = Array.isArray(result) ? result : result.items || [];
    const list = items.map((item) => {
      // The kinds of the protocol count from 1, those of VS Code from 0.
      const completion = new vscode.CompletionItem(item.label,
        item.kind ? item.kind - 1 : vscode.CompletionItemKind.Function);
      const text = item.textEdit ? item.textEdit.newText : item.insertText || item.label;
      completion.insertText = item.insertTextFormat === 2 ? new vscode.SnippetString(text) : text;
      if (item.textEdit) {
        completion.range = item.textEdit.range ? this.range(item.textEdit.range)
          : { inserting: this.range(item.textEdit.insert), replacing: this.range(item.textEdit.replace) };
      }
      if (item.detail) completion.detail = item.detail;
      if (item.documentation) completion.documentation = this.markdown(item.documentation);
      if (item.filterText) completion.filterText = item.filterText;
      if (item.sortText) completion.sortText = item.sortText;
      return completion;
    });
    return new vscode.CompletionList(list, !Array.isArray(result) && !!result.isIncomplete);
  }

  async definition(document, position, token) {
    const vscode = this.vscode;
    const result = await this.ask('textDocument/definition', document, position, token);
    if (!result) return undefined;
    return (Array.isArray(result) ? result : [result]).map((place) => place.targetUri
      ? new vscode.Location(vscode.Uri.parse(place.targetUri),
        this.range(place.targetSelectionRange || place.targetRange))
      : new vscode.Location(vscode.Uri.parse(place.uri), this.range(place.range)));
  }

  // shutdown, then exit; the server is killed if it has not ended a
  // second later.
  async stop() {
    this.stopping = true;
    const server = this.process;
    if (!server || server.exitCode !== null || this.connection.closed) return;
    const ended = new Promise((resolve) => server.once('exit', resolve));
    const timeout = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    try {
      await Promise.race([this.connection.request('shutdown', null), timeout(1000)]);
      this.connection.notify('exit', null);
    } catch (error) {
      // The server is gone or refused: it is killed below if still there.
    }
    await Promise.race([ended, timeout(1000)]);
    if (server.exitCode === null && server.signalCode === null) server.kill();
  }
}

let client = null;

function activate(context) {
  const vscode = require('vscode');
  client = new Client(vscode, context);
  client.start();
}

function deactivate() {
  const stopping = client ? client.stop() : undefined;
  client = null;
  return stopping;
}

module.exports = { activate, deactivate, encodeMessage, MessageReader, Connection };
