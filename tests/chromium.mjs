// The one way this project starts Chromium: Debian's build, driven by playwright-core, with the
// flags that keep it quiet and offline. Used by the browser tests, the benchmarks and the
// screenshot and icon scripts.
import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = Object.freeze([
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]);

/** Starts a headless Chromium. */
export function launchChromium() {
  return chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS], headless: true });
}

/** Starts a headless Chromium that several test processes can share through `connectChromium`. */
export function launchChromiumServer() {
  return chromium.launchServer({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS], headless: true });
}

/** Connects to a Chromium started by `launchChromiumServer`. */
export function connectChromium(wsEndpoint) {
  return chromium.connect(wsEndpoint);
}
