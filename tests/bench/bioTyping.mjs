// Typing into the bio code box of a big bio, shared by the page benchmark (Chromium) and the
// desktop one (the shell's own web view): the bio, and page-side helpers that time each keystroke
// from keydown to the next paint, count the mirror's layout reads and the preview images made
// anew, and add a bare text box holding the same text for reference. The page-side helpers are
// self-contained: they travel to the page as source text.

export const KEYSTROKES = 30;
export const APPROVED_HOST = 'https://ella.janitorai.com/';

/**
 * The big bio (about 200 kB with the 300 sections it has unless told): commented sections, two
 * links and an approved image each, long lines.
 */
export function bigBio(sections = 300) {
  const words = 'The lighthouse keeper counts ships that never arrive, and writes each one down. ';
  const parts = [];
  for (let i = 0; i < sections; i++) {
    parts.push(
      `<!-- Section ${i} -->`,
      `<div style="background:rgba(255,255,255,.05);border:1px solid #a78bfa;border-radius:10px;padding:.75rem 1rem;margin:0 0 1rem 0">`,
      `<p style="color:#e6e6e6;line-height:1.6">${words.repeat(4)}<a href="https://janitorai.com/characters/${i}">profile ${i}</a> ${words}</p>`,
      `<img src="https://ella.janitorai.com/media-approved/gallery-${i}.png" alt="" style="width:100%;height:auto;display:block">`,
      `</div>`,
    );
  }
  return parts.join('\n');
}

/** Page side: installs the counters once per page (idempotent). */
export function installTyping() {
  if (window.__typing) return;
  const t = { keyPaint: [], keyReads: [], reads: 0, newImages: 0, observed: null };
  window.__typing = t;
  // Layout reads of the mirror and its lines: the band measurement.
  const read = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function (...args) {
    if (this.closest?.('[data-testid="bio-mirror"]')) t.reads++;
    return read.apply(this, args);
  };
  document.addEventListener(
    'keydown',
    () => {
      const start = performance.now();
      const readsBefore = t.reads;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          t.keyPaint.push(performance.now() - start);
          t.keyReads.push(t.reads - readsBefore);
        };
        channel.port2.postMessage(0);
      });
    },
    { capture: true },
  );
}

/**
 * Page side: puts the caret of the box with `testId` at the start of section 150 (the middle of
 * the bio: every band below moves with each key), clears the figures and watches the preview
 * frame's body for image elements made anew.
 */
export function startTyping(testId) {
  const t = window.__typing;
  const box = document.querySelector(`[data-testid="${testId}"]`);
  box.focus();
  const at = box.value.indexOf('<!-- Section 150 -->');
  box.setSelectionRange(at, at);
  t.keyPaint = [];
  t.keyReads = [];
  t.newImages = 0;
  t.observed?.disconnect();
  t.observed = null;
  const body = document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body;
  if (body) {
    const seen = new WeakSet(body.querySelectorAll('img'));
    t.observed = new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType !== 1) continue;
          for (const img of node.localName === 'img' ? [node] : node.querySelectorAll('img')) {
            if (!seen.has(img)) {
              seen.add(img);
              t.newImages++;
            }
          }
        }
      }
    });
    t.observed.observe(body, { childList: true, subtree: true });
  }
}

/** Page side: the figures of the keys typed since startTyping, once every key has been painted. */
export function typingFigures(keys) {
  const t = window.__typing;
  return new Promise((resolve) => {
    const check = () => {
      if (t.keyPaint.length < keys) {
        setTimeout(check, 20);
        return;
      }
      const times = t.keyPaint.slice().sort((a, b) => a - b);
      resolve({
        median: times[times.length >> 1],
        p95: times[Math.floor(times.length * 0.95)],
        maxReads: Math.max(...t.keyReads),
        newImages: t.newImages,
      });
    };
    check();
  });
}

/** Page side: a bare text box under the editor, of the code box's size and font, holding `bio`. */
export function addBareBox(bio) {
  document.querySelector('[data-testid="bare-input"]')?.remove();
  const code = document.querySelector('[data-testid="bio-input"]').getBoundingClientRect();
  const box = document.createElement('textarea');
  box.dataset.testid = 'bare-input';
  box.spellcheck = false;
  box.style.cssText = `display:block;width:${code.width}px;height:${code.height}px;font:14px/20px monospace;padding:8px 12px;white-space:pre-wrap;box-sizing:border-box`;
  box.value = bio;
  document.querySelector('[data-testid="bio-editor"]').after(box);
}

/** One figure line: the editor's figures beside the bare box's. */
export function describeFigures(label, view, bare, editor) {
  return (
    `${label}, ${view} view: key to paint median ${editor.median.toFixed(1)} ms (bare text box ${bare.median.toFixed(1)} ms, ` +
    `${(editor.median / bare.median).toFixed(2)}x), p95 ${editor.p95.toFixed(1)} ms (bare ${bare.p95.toFixed(1)} ms); ` +
    `mirror layout reads/key <= ${editor.maxReads}; image fetches while typing ${editor.fetches ?? 'n/a'}, ` +
    `image elements made anew ${editor.newImages}`
  );
}
