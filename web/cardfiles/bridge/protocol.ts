// The page's side of the command bridge to the desktop shell. The shell's start-up script defines
// both globals below before any page script runs; a plain browser has neither. These two names are
// kept here and nowhere else on the page (the shell keeps its copy in shell/src/bridge_protocol.h).

/** Read-only `true` on the window object in the desktop build; absent in a browser. */
export const DESKTOP_FLAG_NAME = '__QUORVEL_DESKTOP__';

/** Frozen object on the window object whose `invoke` sends one bridge call. */
export const BRIDGE_OBJECT_NAME = '__QUORVEL_BRIDGE__';

/** Header fields sent along with a call, as name and text. */
export type BridgeHeaders = Readonly<Record<string, string>>;

/**
 * A JSON value (sent as JSON text) or bytes (an ArrayBuffer or a typed-array view, sent as the raw
 * request body).
 */
export type BridgePayload = unknown;

export interface QuorvelBridge {
  /** Resolves with the command's answer; rejects with the shell's error text. */
  invoke(command: string, payload?: BridgePayload, headers?: BridgeHeaders): Promise<unknown>;
}

type BridgeGlobals = {
  readonly [DESKTOP_FLAG_NAME]?: unknown;
  readonly [BRIDGE_OBJECT_NAME]?: unknown;
};

function globals(): BridgeGlobals | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as BridgeGlobals);
}

/** True exactly when the desktop flag is present and true. */
export function hasDesktopFlag(): boolean {
  return globals()?.[DESKTOP_FLAG_NAME] === true;
}

/** The shell's bridge object; fails when the page is not hosted by the shell. */
export function getBridge(): QuorvelBridge {
  const bridge = globals()?.[BRIDGE_OBJECT_NAME];
  if (
    typeof bridge !== 'object' ||
    bridge === null ||
    typeof (bridge as { invoke?: unknown }).invoke !== 'function'
  ) {
    throw new Error('The desktop command bridge is not available');
  }
  return bridge as QuorvelBridge;
}

/** Sends one call through the bridge. */
export function invoke(
  command: string,
  payload?: BridgePayload,
  headers?: BridgeHeaders,
): Promise<unknown> {
  try {
    return getBridge().invoke(command, payload, headers);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** The answer of a command that answers with a text; anything else is a failure. */
export function expectText(command: string, answer: unknown): string {
  if (typeof answer !== 'string') {
    throw new Error(`Unexpected answer from ${command}: ${JSON.stringify(answer)}`);
  }
  return answer;
}
