import { describe, expect, it } from 'vitest';
import { OpenedDisclosures } from './openedDisclosures.ts';

/** The records of `change` to `root`, as the preview's observer sees them. */
function recordsOf(root: Element, change: () => void): MutationRecord[] {
  const observer = new MutationObserver(() => {});
  observer.observe(root, { attributes: true, attributeOldValue: true, subtree: true, childList: true, characterData: true });
  change();
  const records = observer.takeRecords();
  observer.disconnect();
  return records;
}

describe('disclosures opened or closed in the preview', () => {
  it.each<[name: string, bio: string, toggles: number]>([
    ['a closed one opened', '<details class="a"><summary>s</summary></details>', 1],
    ['an open one closed', '<details class="a" open="" id="b"><summary>s</summary></details>', 1],
    ['an open one closed and opened again', '<details class="a" open="" id="b"><summary>s</summary></details>', 2],
  ])('are written as the bio has them: %s', (_name, bio, toggles) => {
    const root = document.createElement('div');
    root.innerHTML = bio;
    const details = root.querySelector('details')!;
    const looks = new OpenedDisclosures();
    const asInBio = (): Element => {
      const copy = document.createElement('div');
      copy.innerHTML = bio;
      return copy.querySelector('details')!;
    };
    for (let i = 0; i < toggles; i++) {
      for (const record of recordsOf(root, () => (details.open = !details.open))) {
        expect(looks.noteToggle(record, asInBio)).toBe(true);
      }
    }
    const shown = details.open;
    expect(looks.asInBio(root, () => root.innerHTML)).toBe(bio);
    expect(details.open).toBe(shown);
  });

  it('are not noted for other changes, and follow the bio when it opens or closes one itself', () => {
    const root = document.createElement('div');
    root.innerHTML = '<details><summary>s</summary></details>';
    const details = root.querySelector('details')!;
    const looks = new OpenedDisclosures();
    for (const record of recordsOf(root, () => details.setAttribute('class', 'x'))) expect(looks.noteToggle(record, () => null)).toBe(false);
    for (const record of recordsOf(root, () => (details.open = true))) looks.noteToggle(record, () => null);
    // The bio opens it too: it stays open, and is the bio's from then on.
    looks.asInBio(root, () => details.setAttribute('open', ''));
    expect(details.open).toBe(true);
    for (const record of recordsOf(root, () => (details.open = false))) looks.noteToggle(record, () => details);
    expect(looks.asInBio(root, () => root.innerHTML)).toBe('<details class="x" open=""><summary>s</summary></details>');
  });
});
