// The admin pages' failure toasts: what failed, then why ("未知错误" when nothing says why).
import { errorMessageText, serviceErrorText } from '@core/service/errors';

/** For service calls: the reason the service's reply gives. */
export function serviceFailure(what: string, e: unknown): string {
  return `${what}: ${serviceErrorText(e, '未知错误', { useMessage: true })}`;
}

/** For calls whose failure is a thrown error: that error's own message. */
export function errorFailure(what: string, e: unknown): string {
  return `${what}: ${errorMessageText(e, '未知错误', { objects: true, strings: false })}`;
}
