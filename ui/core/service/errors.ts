// The one rule that turns a failed service reply into the text a page shows. The reply's `detail` is read:
// a text is shown as it is; a list of validation entries shows their `msg` (all of them, or the first);
// anything else gives the caller's fallback. The options cover the pages whose Parts ask for a variant.

export interface ErrorTextOptions {
  /** How a list of validation entries reads: all `msg` joined by "; " (default), the first, or not at all. */
  validation?: 'all' | 'first' | 'none';
  /** The text for a `detail` that is present but neither a text nor a read list. */
  otherDetail?: string;
  /** Fall back to the error's own message (for example the transport's) before the fallback text. */
  useMessage?: boolean;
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
  const orFallback = () => (options.useMessage && messageOf(error)) || fallback;
  if (typeof detail === 'string' && detail !== '') return detail;
  if (detail === undefined || detail === null || detail === '') return orFallback();
  const validation = options.validation ?? 'all';
  if (Array.isArray(detail) && validation !== 'none') {
    const msgs = (validation === 'first' ? detail.slice(0, 1) : detail)
      .map((entry) => (entry && typeof entry === 'object' ? (entry as { msg?: unknown }).msg : undefined))
      .filter((m): m is string => typeof m === 'string' && m !== '');
    return msgs.length > 0 ? msgs.join('; ') : orFallback();
  }
  return options.otherDetail ?? orFallback();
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
  if (typeof d === 'string') message = d;
  else if (typeof parsed === 'string') message = parsed;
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
