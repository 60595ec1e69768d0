#!/usr/bin/env node
// Renders the application icon (web/public/icon.svg) into the PNG sizes the start page and the
// web-app manifest name, with Debian's Chromium through playwright-core. Re-run after editing the
// SVG:  node scripts/make-icons.mjs
import { launchChromium } from '../tests/chromium.mjs';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';

const publicDir = fileURLToPath(new URL('../web/public/', import.meta.url));

// file name, edge in pixels, background behind the icon (null: transparent)
const OUTPUTS = [
  ['favicon-32.png', 32, null],
  ['apple-touch-icon.png', 180, '#171717'], // home screens show no transparency: give it the page colour
  ['icon-192.png', 192, null],
  ['icon-512.png', 512, null],
];

/** Squeezes a PNG with ImageMagick when it is installed (the page embeds these bytes). */
function recompress(path) {
  try {
    execFileSync('convert', [
      path,
      '-strip',
      '-define', 'png:compression-level=9',
      '-define', 'png:compression-filter=5',
      '-define', 'png:compression-strategy=1',
      path,
    ]);
  } catch {
    // Without ImageMagick the browser's own encoding stays.
  }
}

const svg = await readFile(publicDir + 'icon.svg', 'utf8');
const svgUrl = 'data:image/svg+xml;base64,' + Buffer.from(svg).toString('base64');

const browser = await launchChromium();
try {
  for (const [name, size, background] of OUTPUTS) {
    const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 });
    await page.setContent(
      `<!doctype html><html><body style="margin:0;background:${background ?? 'transparent'}">` +
        `<img src="${svgUrl}" width="${size}" height="${size}" style="display:block"></body></html>`,
    );
    await page.locator('img').evaluate((img) => img.decode());
    await page.screenshot({ path: publicDir + name, omitBackground: background === null });
    await page.close();
    recompress(publicDir + name);
    console.log(`${name}: ${size}x${size}`);
  }
} finally {
  await browser.close();
}
