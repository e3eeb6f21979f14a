// A stand-in for the desktop host's page-side interface whose shop-folder commands work on a real folder
// of the test machine, with the host's category mapping (the same table the host uses). Commands that a
// test wants to answer itself go through `answer`; every call is recorded.
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  statSync,
  unlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { toPhysicalPath } from '@core/shop/featureRegistry';

export interface HostCall {
  cmd: string;
  args: Record<string, any>;
}

export interface FakeHost {
  /** A fresh temporary folder for shops; removed by `dispose`. */
  readonly dir: string;
  readonly calls: HostCall[];
  /** Answers a command before the built-in ones (return undefined to fall through). */
  answer: (cmd: string, args: Record<string, any>) => unknown;
  /** Runs before every command (a delay, a failure). */
  before: (cmd: string, args: Record<string, any>) => Promise<void> | void;
  port: number;
  /** The absolute path of a shop file from its category path. */
  pathOf(root: string, category: string, name?: string): string;
  write(root: string, category: string, name: string, bytes: Uint8Array | string): string;
  dispose(): void;
}

const FILE_SERVER_PORT = 47531;

export function installFakeHost(): FakeHost {
  const dir = mkdtempSync(join(tmpdir(), 'media-host-'));
  const folderOf = (root: string, category: string) => {
    const physical = toPhysicalPath(category);
    return physical ? join(root, ...physical.split('/')) : root;
  };
  const host: FakeHost = {
    dir,
    calls: [],
    answer: () => undefined,
    before: () => undefined,
    port: FILE_SERVER_PORT,
    pathOf: (root, category, name) =>
      name ? join(folderOf(root, category), name) : folderOf(root, category),
    write(root, category, name, bytes) {
      const path = join(folderOf(root, category), name);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, bytes);
      return path;
    },
    dispose() {
      delete window.__AMBERMOOR_IPC__;
      rmSync(dir, { recursive: true, force: true });
    },
  };

  const builtIn = (cmd: string, a: Record<string, any>): unknown => {
    const file = () => join(folderOf(a.root_path, a.category), a.file_name);
    switch (cmd) {
      case 'save_file': {
        const req = a.req;
        const path = join(folderOf(req.root_path, req.category), req.file_name);
        mkdirSync(dirname(path), { recursive: true });
        writeFileSync(path, Uint8Array.from(req.data));
        return path;
      }
      // Raw replies, as the host sends them; the PNG reader takes the whole file as well as its chunks.
      case 'read_file':
      case 'read_png_text_chunks':
        try {
          return new Uint8Array(readFileSync(file()));
        } catch (e) {
          throw '读取文件失败: ' + (e as Error).message;
        }
      case 'file_exists':
        return existsSync(file());
      case 'delete_file': {
        const path = file();
        if (!existsSync(path)) return null;
        if (statSync(path).isDirectory()) throw '删除文件失败: 是一个目录';
        unlinkSync(path);
        return null;
      }
      case 'resolve_file_path': {
        const path = file();
        if (!existsSync(path) || statSync(path).isDirectory()) throw '文件不存在: ' + path;
        return path;
      }
      case 'list_files': {
        const folder = folderOf(a.root_path, a.category);
        if (!existsSync(folder)) return [];
        return readdirSync(folder, { withFileTypes: true })
          .map((d) => ({
            name: d.name,
            size: d.isDirectory() ? 0 : statSync(join(folder, d.name)).size,
            is_dir: d.isDirectory(),
          }))
          .sort((x, y) => (x.name < y.name ? -1 : x.name > y.name ? 1 : 0));
      }
      case 'list_subdirs': {
        const base = folderOf(a.root_path, a.category);
        const out: string[] = [];
        const walk = (rel: string) => {
          const here = rel ? join(base, rel) : base;
          if (!existsSync(here)) return;
          for (const d of readdirSync(here, { withFileTypes: true })) {
            if (!d.isDirectory()) continue;
            const next = rel ? `${rel}/${d.name}` : d.name;
            out.push(next);
            walk(next);
          }
        };
        walk('');
        return out.sort();
      }
      case 'create_directory': {
        const path = join(folderOf(a.root_path, a.category), a.dir_name);
        mkdirSync(path, { recursive: true });
        return path;
      }
      case 'rename_directory': {
        const parent = folderOf(a.root_path, a.category);
        renameSync(join(parent, a.old_dir_name), join(parent, a.new_dir_name));
        return join(parent, a.new_dir_name);
      }
      case 'delete_directory_recursive':
        rmSync(folderOf(a.root_path, a.category), { recursive: true, force: true });
        return null;
      case 'get_file_server_port':
        return host.port;
      case 'open_path':
        return null;
      case 'ensure_project_dirs':
        for (const d of a.dirs as string[])
          mkdirSync(join(a.root_path, ...d.split('/')), { recursive: true });
        return null;
      default:
        throw `Command ${cmd} not found`;
    }
  };

  window.__AMBERMOOR_IPC__ = {
    invoke: async (cmd: string, args?: unknown) => {
      const a = (args ?? {}) as Record<string, any>;
      host.calls.push({ cmd, args: a });
      await host.before(cmd, a);
      const answered = host.answer(cmd, a);
      if (answered !== undefined) return answered;
      return builtIn(cmd, a);
    },
    transformCallback: () => 0,
    unregisterCallback: () => undefined,
    convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}`,
  };
  return host;
}
