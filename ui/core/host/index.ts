// The one path to the desktop host: a typed function per native command (commands.ts), the desktop check,
// file addresses through the host's asset scheme and host events. Nothing outside this room calls a
// command by name.
export * from './commands';
export { CLOSE_REQUESTED_EVENT, convertFileSrc, hasFrameworkGlobal, isDesktopShell, listen } from './ipc';
export type { HostEvent, HostIpc } from './ipc';
