import type { Browser, BrowserServer } from 'playwright-core';

export declare const CHROMIUM_PATH: string;
export declare const CHROMIUM_ARGS: readonly string[];
export declare function launchChromium(): Promise<Browser>;
export declare function launchChromiumServer(): Promise<BrowserServer>;
export declare function connectChromium(wsEndpoint: string): Promise<Browser>;
