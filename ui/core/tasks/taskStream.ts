// The task websocket client: one shared instance follows one task at a time and hands every message to its
// subscribers, who filter by task id.
import { isDesktopShell } from '@core/host';
import { PUBLIC_SERVICE_URL, SERVICE_BASE_URL } from '@core/service/env';

export interface TaskStreamMessage {
  type: string;
  task_id: number | string;
  status: string;
  errorMessage?: string;
  resultLocalPaths?: string[];
  resultBase64?: string[];
  [extra: string]: unknown;
}

export type TaskStreamStatus = 'disconnected' | 'connecting' | 'connected' | 'error';
export type TaskStreamCallback = (message: TaskStreamMessage) => void;

export const RECONNECT_DELAY_MS = 30000;

/** Statuses after which a task sends nothing more; the stream then stops reconnecting to it. */
const FINAL_STATUSES = ['success', 'completed', 'failed', 'error', 'cancelled'];

let socketBaseOverride: string | null = null;

/**
 * Sets the base of the task websocket address (".../tasks/ws/" + id follows it); null restores the built-in
 * rule. Used where the service runs at another address than the build's settings, as in tests.
 */
export function setTaskSocketBase(base: string | null): void {
  socketBaseOverride = base ? base.replace(/\/+$/, '') : null;
}

/**
 * The task websocket address: inside the desktop host the service origin with "ws" for "http", "/api/v1" and
 * "/tasks/ws/" + id; in a plain browser the public secure origin + "/tasks/ws/" + id.
 */
export function taskSocketUrl(taskId: number | string): string {
  const id = encodeURIComponent(String(taskId));
  if (socketBaseOverride) return `${socketBaseOverride}/tasks/ws/${id}`;
  if (isDesktopShell()) return `${SERVICE_BASE_URL.replace(/^http/, 'ws')}/api/v1/tasks/ws/${id}`;
  return `${PUBLIC_SERVICE_URL.replace(/^http/, 'ws')}/tasks/ws/${id}`;
}

export class TaskStream {
  ws: WebSocket | null = null;
  taskId: number | string | null = null;
  callbacks = new Set<TaskStreamCallback>();
  _status: TaskStreamStatus = 'disconnected';
  reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  /** Set once the followed task has reported a final status: no reconnect after that. */
  private finished = false;

  get status(): TaskStreamStatus {
    return this._status;
  }

  connect(taskId: number | string): void {
    this.disconnect();
    this.taskId = taskId;
    this.finished = false;
    this._status = 'connecting';
    this._connectTo(taskSocketUrl(taskId));
  }

  disconnect(): void {
    if (this.ws) {
      const ws = this.ws;
      ws.onclose = null;
      ws.onerror = null;
      ws.onmessage = null;
      ws.onopen = null;
      try {
        ws.close();
      } catch {
        // Already closed.
      }
      this.ws = null;
    }
    this.stopReconnect();
    this.taskId = null;
    this._status = 'disconnected';
  }

  subscribe(callback: TaskStreamCallback): () => void {
    this.callbacks.add(callback);
    return () => {
      this.callbacks.delete(callback);
    };
  }

  _connectTo(address: string): void {
    let ws: WebSocket;
    try {
      ws = new WebSocket(address);
    } catch (e) {
      console.warn('[TaskStream] 连接失败，降级到轮询:', e);
      this._status = 'error';
      return;
    }
    this.ws = ws;
    ws.onopen = () => {
      this._status = 'connected';
    };
    ws.onmessage = (event: MessageEvent) => {
      let message: TaskStreamMessage;
      try {
        message = JSON.parse(typeof event.data === 'string' ? event.data : String(event.data));
      } catch (e) {
        console.warn('[TaskStream] 消息解析失败:', e);
        return;
      }
      if (
        message &&
        String(message.task_id) === String(this.taskId) &&
        FINAL_STATUSES.includes(String(message.status ?? '').toLowerCase())
      ) {
        this.finished = true;
      }
      this.notifyCallbacks(message);
    };
    ws.onclose = () => {
      if (this.ws !== ws) return;
      this.ws = null;
      this._status = 'disconnected';
      this.notifyCallbacks({ type: 'task_status', task_id: this.taskId ?? '', status: 'DISCONNECTED' });
      this.startReconnect();
    };
    ws.onerror = () => {
      if (this.ws !== ws) return;
      this._status = 'error';
      this.startReconnect();
    };
  }

  startReconnect(): void {
    this.stopReconnect();
    // A task that has finished sends nothing more: reconnecting to it would repeat for the page's life.
    if (this.finished) return;
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.taskId !== null && !this.finished) this.connect(this.taskId);
    }, RECONNECT_DELAY_MS);
  }

  stopReconnect(): void {
    if (this.reconnectTimer !== null) {
      clearTimeout(this.reconnectTimer);
      this.reconnectTimer = null;
    }
  }

  notifyCallbacks(message: TaskStreamMessage): void {
    for (const cb of [...this.callbacks]) {
      try {
        cb(message);
      } catch (e) {
        console.warn('[TaskStream] 订阅回调出错:', e);
      }
    }
  }
}

/** The one stream of the page. */
export const taskStream = new TaskStream();
