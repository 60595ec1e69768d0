#!/usr/bin/env node
// Takes the picture of the editor kept as web/public/screenshot.png: the page from the Vite dev
// server in Debian's Chromium, 1298 x 904, in the JanitorAI theme with a card loaded as a returning
// user finds it (restored from the auto-saved state): a portrait drawn here on a canvas, a filled
// V3 card in standard mode, the header, the format banner and the card sections.
// Re-run whenever the editor's look changes:  node scripts/screenshot.mjs
import { launchChromium } from '../tests/chromium.mjs';
import { createServer } from 'vite';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const output = fileURLToPath(new URL('../web/public/screenshot.png', import.meta.url));

const SETTINGS_KEY = 'quorvel-editor-settings';
const AUTOSAVE_KEY = 'character-card-editor-state';

const SETTINGS = { janitorMode: false, allowOtherFormats: true, formatVersion: 'v3', theme: 'janitor', stickyMenuBar: true };

const CARD = {
  name: 'Mira Thornwood',
  description:
    'A ranger of the northern woods, thirty winters old, who knows every trail between the river and the pass. ' +
    'Quiet, patient and dryly funny once she trusts you. She carries a yew bow, a worn map and far too many pockets.',
  personality: 'Calm, watchful, loyal; slow to trust, quick to act. Dry humour.',
  scenario: 'Dusk on the old forest road. {{user}} has lost the trail, and Mira has been following them for an hour.',
  first_mes:
    '*A twig snaps behind you, deliberately loud.* "You have walked past the same oak three times," *Mira says, stepping out of the shadows.* "Lost, or just fond of trees?"',
  mes_example: '<START>\n{{user}}: Who are you?\n{{char}}: Someone who knows the way out. That is usually the better question.',
  creator_notes: 'Works best with slow-burn adventure. Alternate greetings cover a tavern and a river crossing.',
  system_prompt: 'Write {{char}} in third person, with sensory detail of the forest. {{original}}',
  post_history_instructions: 'Keep replies under four paragraphs.',
  alternate_greetings: ['"The river is high tonight. You will want to cross at the ford, not the bridge."'],
  tags: ['fantasy', 'ranger', 'adventure', 'slow burn'],
  creator: 'quorvel',
  character_version: '1.2',
  extensions: {},
  group_only_greetings: [],
  nickname: 'Mira',
  source: ['https://example.org/cards/mira'],
};

/** Runs in the page: a 400 x 600 portrait (a hooded figure under the moon), as a PNG data URL. */
function drawPortrait() {
  const canvas = document.createElementNS('http://www.w3.org/1999/xhtml', 'canvas');
  canvas.width = 400;
  canvas.height = 600;
  const g = canvas.getContext('2d');
  const sky = g.createRadialGradient(200, 300, 20, 200, 300, 420);
  sky.addColorStop(0, '#4a3583');
  sky.addColorStop(1, '#0f0b1e');
  g.fillStyle = sky;
  g.fillRect(0, 0, 400, 600);
  const glow = g.createRadialGradient(290, 150, 40, 290, 150, 140);
  glow.addColorStop(0, 'rgba(244, 233, 200, 0.35)');
  glow.addColorStop(1, 'rgba(244, 233, 200, 0)');
  g.fillStyle = glow;
  g.fillRect(0, 0, 400, 600);
  g.fillStyle = '#f4e9c8';
  g.beginPath();
  g.arc(290, 150, 48, 0, Math.PI * 2);
  g.fill();
  const shape = (color, points) => {
    g.fillStyle = color;
    g.beginPath();
    g.moveTo(points[0], points[1]);
    for (let i = 2; i < points.length; i += 2) g.lineTo(points[i], points[i + 1]);
    g.closePath();
    g.fill();
  };
  shape('#241c46', [0, 430, 70, 330, 130, 400, 200, 290, 270, 390, 330, 320, 400, 410, 400, 600, 0, 600]);
  // Pines along the ridge.
  for (const [x, y, s] of [[30, 470, 1], [70, 455, 1.3], [335, 460, 1.2], [370, 475, 0.9]]) {
    shape('#15112a', [x, y - 70 * s, x - 22 * s, y, x + 22 * s, y]);
  }
  shape('#15112a', [0, 500, 60, 450, 110, 480, 160, 430, 240, 480, 300, 440, 400, 490, 400, 600, 0, 600]);
  // The cloak, the hood and the shadowed face.
  shape('#1f5a40', [200, 350, 148, 420, 120, 600, 280, 600, 252, 420]);
  shape('#2b7353', [200, 345, 160, 395, 156, 470, 244, 470, 240, 395]);
  g.fillStyle = '#0b0916';
  g.beginPath();
  g.ellipse(200, 430, 28, 38, 0, 0, Math.PI * 2);
  g.fill();
  g.strokeStyle = '#c9a227';
  g.lineWidth = 4;
  g.beginPath();
  g.moveTo(300, 360);
  g.quadraticCurveTo(345, 470, 300, 580);
  g.stroke();
  return canvas.toDataURL('image/png');
}

const server = await createServer({
  configFile: root + 'vite.config.ts',
  server: { port: 0, host: '127.0.0.1', hmr: false, watch: null },
  logLevel: 'error',
  clearScreen: false,
});
await server.listen();
const address = server.httpServer?.address();
if (!address || typeof address === 'string') throw new Error('dev server has no port');
const base = `http://127.0.0.1:${address.port}`;

const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1298, height: 904 }, deviceScaleFactor: 1 });
  // The stored settings and working state, written first on a page of the same origin that runs no editor.
  await page.goto(`${base}/icon.svg`);
  const portrait = await page.evaluate(drawPortrait);
  await page.evaluate(
    ({ settingsKey, settings, autosaveKey, state }) => {
      localStorage.clear();
      localStorage.setItem(settingsKey, JSON.stringify(settings));
      localStorage.setItem(autosaveKey, JSON.stringify(state));
    },
    {
      settingsKey: SETTINGS_KEY,
      settings: SETTINGS,
      autosaveKey: AUTOSAVE_KEY,
      state: { cardData: CARD, version: 'v3', imageData: portrait, loadedCardId: null, savedAt: Date.now() },
    },
  );
  await page.goto(`${base}/`);
  await page.waitForSelector('[data-testid="editor-root"]');
  // Past the start-up: the loading box is gone and the restored portrait is shown.
  await page.waitForSelector('[data-testid="portrait-loading"]', { state: 'detached' });
  await page.waitForFunction(() => document.querySelector('img[alt="Character card"]')?.getAttribute('src')?.startsWith('data:image/png'));
  await page.waitForSelector('[data-testid="autosave-time"]', { timeout: 5000 }).catch(() => undefined);
  // The restore message goes after a few seconds; it would hide the format selector.
  await page.waitForSelector('[data-testid="status-message"]', { state: 'detached', timeout: 10_000 });
  // Scrolled to the messages under the pinned menu bar, the portrait kept in view beside them.
  await page.evaluate(() => {
    const messages = document.querySelector('[data-testid="messages-section"]');
    const bar = document.querySelector('[data-testid="sticky-menu-bar"]');
    window.scrollTo(0, messages.getBoundingClientRect().top + window.scrollY - (bar?.getBoundingClientRect().height ?? 0) - 24);
  });
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(300);
  await page.screenshot({ path: output });
  console.log(`screenshot: ${output}`);
} finally {
  await browser.close();
  await server.close();
}
