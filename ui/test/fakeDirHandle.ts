import { File as NodeFile } from 'node:buffer';

// An in-memory folder tree with the surface of the browser's folder-access handles, for unit tests that cannot
// reach a real granted folder. Errors carry the DOMException names that browsers use.

type Answer = 'granted' | 'denied' | 'prompt';

const MIME: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  json: 'application/json',
};

function checkName(name: string): void {
  if (name === '' || name === '.' || name === '..' || /[\\/]/.test(name))
    throw new TypeError(`Name is not allowed: ${name}`);
}

const fail = (name: string, message: string) => new DOMException(message, name);

export class FakeFileHandle {
  readonly kind = 'file' as const;
  data: Uint8Array = new Uint8Array();
  lastModified = Date.now();
  constructor(readonly name: string) {}

  async getFile(): Promise<File> {
    const ext = this.name.includes('.') ? this.name.split('.').pop()!.toLowerCase() : '';
    // Node's File: jsdom's lacks arrayBuffer().
    const file = new NodeFile([this.data as Uint8Array<ArrayBuffer>], this.name, {
      type: MIME[ext] ?? '',
      lastModified: this.lastModified,
    });
    return file as unknown as File;
  }

  async createWritable() {
    const chunks: Uint8Array[] = [];
    return {
      write: async (data: BufferSource | Blob | string) => {
        if (typeof data === 'string') chunks.push(new TextEncoder().encode(data));
        else if (typeof (data as Blob).arrayBuffer === 'function')
          chunks.push(new Uint8Array(await (data as Blob).arrayBuffer()));
        else if (data instanceof ArrayBuffer) chunks.push(new Uint8Array(data));
        else {
          const view = data as ArrayBufferView;
          chunks.push(new Uint8Array(view.buffer, view.byteOffset, view.byteLength).slice());
        }
      },
      close: async () => {
        const total = chunks.reduce((n, c) => n + c.length, 0);
        const out = new Uint8Array(total);
        let at = 0;
        for (const c of chunks) {
          out.set(c, at);
          at += c.length;
        }
        this.data = out;
        this.lastModified = Date.now();
      },
    };
  }
}

export class FakeDirHandle {
  readonly kind = 'directory' as const;
  readonly children = new Map<string, FakeDirHandle | FakeFileHandle>();
  permission: Answer = 'granted';
  /** What a permission request answers when the state is "prompt". */
  promptAnswer: Answer = 'granted';
  /** Names whose removal the fake refuses, as a browser may for a file in use. */
  readonly refuseRemoval = new Set<string>();

  constructor(readonly name: string) {}

  async getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<FakeDirHandle> {
    return this.child(name, FakeDirHandle, 'file', options?.create);
  }

  async getFileHandle(name: string, options?: { create?: boolean }): Promise<FakeFileHandle> {
    return this.child(name, FakeFileHandle, 'folder', options?.create);
  }

  /** The child `name` of kind `Kind`, made when `create` asks; a child of the `other` kind is a mismatch. */
  private child<T extends FakeDirHandle | FakeFileHandle>(
    name: string,
    Kind: new (name: string) => T,
    other: string,
    create?: boolean,
  ): T {
    checkName(name);
    const entry = this.children.get(name);
    if (entry instanceof Kind) return entry;
    if (entry) throw fail('TypeMismatchError', `${name} is a ${other}`);
    if (!create) throw fail('NotFoundError', `${name} not found`);
    const made = new Kind(name);
    this.children.set(name, made);
    return made;
  }

  async removeEntry(name: string, options?: { recursive?: boolean }): Promise<void> {
    checkName(name);
    const entry = this.children.get(name);
    if (!entry) throw fail('NotFoundError', `${name} not found`);
    if (this.refuseRemoval.has(name)) throw fail('NoModificationAllowedError', `${name} is in use`);
    if (entry instanceof FakeDirHandle && entry.children.size > 0 && !options?.recursive) {
      throw fail('InvalidModificationError', `${name} is not empty`);
    }
    this.children.delete(name);
  }

  async *values(): AsyncGenerator<FakeDirHandle | FakeFileHandle> {
    for (const entry of [...this.children.values()]) yield entry;
  }

  async queryPermission(): Promise<Answer> {
    return this.permission;
  }

  async requestPermission(): Promise<Answer> {
    if (this.permission === 'prompt') this.permission = this.promptAnswer;
    return this.permission;
  }

  private async getDirectoryHandleAt(segments: string[]): Promise<FakeDirHandle> {
    let dir = this as FakeDirHandle;
    for (const s of segments) dir = await dir.getDirectoryHandle(s);
    return dir;
  }

  /** Test helper: writes a file at a relative path, creating folders on the way. */
  async put(path: string, content: string | Uint8Array): Promise<void> {
    const segments = path.split('/');
    const name = segments.pop()!;
    let dir = await this.getDirectoryHandleAt([]);
    for (const s of segments) dir = await dir.getDirectoryHandle(s, { create: true });
    const file = await dir.getFileHandle(name, { create: true });
    file.data = typeof content === 'string' ? new TextEncoder().encode(content) : content;
  }

  /** Test helper: every path below this folder, folders with a trailing "/", sorted. */
  paths(prefix = ''): string[] {
    const out: string[] = [];
    for (const [name, entry] of this.children) {
      if (entry instanceof FakeDirHandle) out.push(`${prefix}${name}/`, ...entry.paths(`${prefix}${name}/`));
      else out.push(`${prefix}${name}`);
    }
    return out.sort();
  }

  /** Test helper: the text of the file at a relative path. */
  async text(path: string): Promise<string> {
    const segments = path.split('/');
    const name = segments.pop()!;
    const dir = await this.getDirectoryHandleAt(segments);
    return new TextDecoder().decode((await dir.getFileHandle(name)).data);
  }
}
