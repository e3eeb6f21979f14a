// The one rule that turns a failed service reply into the text a page shows. The reply's `detail` is read:
// a text is shown as it is; a list of validation entries shows their `msg` (all of them, or the first);
// anything else gives the caller's fallback. The options cover the pages whose Parts ask for a variant.
// Only the service's own Chinese texts reach a seller: an English `detail` ("Not Found", "Could not
// validate credentials") or a transport message ("Network Error") is replaced by a Chinese text.

export interface ErrorTextOptions {
  /** How a list of validation entries reads: all `msg` joined by "; " (default), the first, or not at all. */
  validation?: 'all' | 'first' | 'none';
  /** The text for a `detail` that is present but neither a text nor a read list. */
  otherDetail?: string;
  /** Fall back to the error's own message (for example the transport's) before the fallback text. */
  useMessage?: boolean;
}

/** Whether a text is one the service wrote for its users: it holds Chinese. */
export function isOwnText(text: unknown): text is string {
  return typeof text === 'string' && /[\u3400-\u9fff\uf900-\ufaff]/.test(text);
}

function statusOf(error: unknown): number | undefined {
  const s = (error as { response?: { status?: unknown } } | null | undefined)?.response?.status;
  return typeof s === 'number' ? s : undefined;
}

/** What a failure means for the user, by its status, or by the missing reply of a transport failure. */
export function failureText(status: number | undefined, timedOut = false): string {
  if (status === undefined) return timedOut ? '请求超时，请稍后重试' : '无法连接到服务，请检查网络后重试';
  if (status === 401) return '登录已过期,请重新登录';
  if (status === 403) return '没有权限执行此操作';
  if (status === 404) return '服务中没有找到请求的内容';
  if (status === 408 || status === 504) return '请求超时，请稍后重试';
  if (status === 413) return '上传的内容太大';
  if (status === 429) return '请求过于频繁，请稍后再试';
  if (status >= 500) return '服务暂时出现问题，请稍后重试';
  return '请求失败（' + status + '）';
}

/**
 * The Chinese text a failed request's error carries as its message (the client puts it there, so pages
 * that show `error.message` show this): the service's own Chinese `detail`, else the meaning of the status.
 */
export function requestFailureText(error: unknown): string {
  const code = (error as { code?: unknown } | null | undefined)?.code;
  return serviceErrorText(
    error,
    failureText(statusOf(error), code === 'ECONNABORTED' || code === 'ETIMEDOUT'),
  );
}

function detailOf(error: unknown): unknown {
  return (error as { response?: { data?: { detail?: unknown } } })?.response?.data?.detail;
}

function messageOf(error: unknown): string {
  const m = (error as { message?: unknown } | null | undefined)?.message;
  return typeof m === 'string' ? m : '';
}

/** The text a page shows for a failed request (see the options for the variants). */
export function serviceErrorText(error: unknown, fallback: string, options: ErrorTextOptions = {}): string {
  const detail = detailOf(error);
  const message = messageOf(error);
  const orFallback = () => (options.useMessage && isOwnText(message) ? message : fallback);
  if (typeof detail === 'string' && detail !== '') return isOwnText(detail) ? detail : orFallback();
  if (detail === undefined || detail === null || detail === '') return orFallback();
  const validation = options.validation ?? 'all';
  if (Array.isArray(detail) && validation !== 'none') {
    const msgs = (validation === 'first' ? detail.slice(0, 1) : detail)
      .map((entry) => (entry && typeof entry === 'object' ? (entry as { msg?: unknown }).msg : undefined))
      .filter(isOwnText);
    return msgs.length > 0 ? msgs.join('; ') : orFallback();
  }
  return options.otherDetail ?? orFallback();
}

export interface MessageTextOptions {
  /**
   * Read the reply's `detail` first, as it is (English included): only a text (`text`) or any value as its
   * text (`any`).
   */
  detail?: 'text' | 'any';
  /** Read the `message` of any thrown object, not only of an Error. */
  objects?: boolean;
  /** Whether a thrown text is shown as it is (default); when false it gives the fallback. */
  strings?: boolean;
  /** Any other thrown value (not an Error, not a text) reads as its own text rather than the fallback. */
  other?: 'fallback' | 'string';
}

/**
 * The text of a failure that is not read as a service reply (a host command, a file, a thrown text, or a
 * page that shows the raw reply): an Error's message, a thrown text, else the fallback ('' unless given).
 */
export function errorMessageText(error: unknown, fallback = '', options: MessageTextOptions = {}): string {
  if (options.detail) {
    const detail = detailOf(error);
    const text =
      options.detail === 'any'
        ? (detail as { toString?(): string } | null | undefined)?.toString?.()
        : detail;
    if (typeof text === 'string' && text !== '') return text;
  }
  if (error instanceof Error || (options.objects && error !== null && typeof error === 'object')) {
    const message = (error as { message?: unknown }).message;
    return typeof message === 'string' && message !== '' ? message : fallback;
  }
  if (typeof error === 'string' && options.strings !== false) return error || fallback;
  if (options.other === 'string' && error !== undefined && error !== null) return String(error);
  return fallback;
}

/**
 * The task submission's fuller rule for a reply outside 2xx, from the raw body: `detail`, else `message`,
 * of the JSON body; validation entries as "参数验证失败: " and "loc: msg" pairs; other objects as JSON.
 */
export function submissionErrorText(status: number, body: string): string {
  let parsed: any = {};
  try {
    parsed = body ? JSON.parse(body) : {};
  } catch {
    parsed = {};
  }
  const d = parsed && typeof parsed === 'object' ? (parsed.detail ?? parsed.message) : undefined;
  let message: string;
  if (isOwnText(d)) message = d;
  else if (isOwnText(parsed)) message = parsed;
  else if (typeof d === 'string' || typeof parsed === 'string') message = failureText(status);
  else message = '请求失败: ' + status;
  if (Array.isArray(d) && d.length > 0) {
    message =
      '参数验证失败: ' +
      d
        .map(
          (e: any) =>
            (Array.isArray(e?.loc) ? e.loc.join('.') : String(e?.loc ?? '')) + ': ' + String(e?.msg ?? ''),
        )
        .join('; ');
  } else if (d !== null && typeof d === 'object') {
    message = '请求失败: ' + JSON.stringify(d);
  }
  return message;
}
