import { describe, expect, it } from 'vitest';
import { patchInnerHtml, RemovedImages } from './patchChildren.ts';

/** A body holding `before`, with every element and text node marked, so nodes kept show. */
function body(before: string): HTMLElement {
  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = before;
  return doc.body;
}

/** What setting the inner HTML would give. */
function parsed(html: string): string {
  return body(html).innerHTML;
}

describe('patching a body to new HTML', () => {
  const IMG = '<img src="https://ella.janitorai.com/media-approved/a.png" alt="">';
  it.each([
    ['text typed in a paragraph', `<div><p>ab</p>${IMG}</div>`, `<div><p>abc</p>${IMG}</div>`],
    ['an element added between two', `<p>1</p>\n${IMG}`, `<p>1</p>\n<p>new</p>\n${IMG}`],
    ['an element taken out', `<p>1</p><p>2</p>${IMG}<p>3</p>`, `<p>1</p>${IMG}<p>3</p>`],
    ['an attribute changed', `<div style="color:red">${IMG}</div>`, `<div style="color:blue" class="x">${IMG}</div>`],
    ['an attribute removed', `<div class="x" id="y">${IMG}</div>`, `<div id="y">${IMG}</div>`],
    ['an attribute added before the others', `<div id="y">${IMG}</div>`, `<div class="x" id="y">${IMG}</div>`],
    ['an attribute name the parser admits but no script may set', `<div a="1">${IMG}</div>`, `<div a"="1">${IMG}</div>`],
    ['a comment changed', `<!-- a -->${IMG}`, `<!-- ab -->${IMG}`],
    ['an element renamed', `<b>x</b>${IMG}`, `<i>x</i>${IMG}`],
    ['markup swallowing the image mid-typing', `<p>x</p>\n${IMG}`, `<p>x</p>\n<b${IMG}`],
    ['the image wrapped in a new element', `<p>x</p>${IMG}`, `<p>x</p><b>${IMG}</b>`],
    ['everything replaced', `<p>1</p>${IMG}`, '<table><tr><td>t</td></tr></table>'],
    ['a stray table row, as the body parses it', '<p>1</p>', '<p>1</p><tr><td>t</td></tr>'],
    ['from nothing', '', `<p>1</p>${IMG}`],
    ['to nothing', `<p>1</p>${IMG}`, ''],
  ])('ends as the new HTML parses: %s', (_name, before, after) => {
    const target = body(before);
    patchInnerHtml(target, after);
    expect(target.innerHTML).toBe(parsed(after));
  });

  it.each([
    ['text typed beside it', '<div><p>ab</p>IMG</div>', '<div><p>abc</p>IMG</div>'],
    ['an element added before it', '<div>IMG</div>', '<div><b>x</b>IMG</div>'],
    ['its parent changing an attribute', '<div class="a">IMG</div>', '<div class="b">IMG</div>'],
    ['its parent renamed', '<div>IMG</div>', '<section>IMG</section>'],
    ['it moving into a new element', '<p>x</p>IMG', '<p>x</p><b>IMG</b>'],
  ])('keeps the image element itself with %s', (_name, before, after) => {
    const target = body(before.replace('IMG', IMG));
    const img = target.querySelector('img');
    patchInnerHtml(target, after.replace('IMG', IMG));
    expect(target.querySelector('img')).toBe(img);
    expect(target.innerHTML).toBe(parsed(after.replace('IMG', IMG)));
  });

  it('keeps the nodes before and after an edit', () => {
    const target = body('<p>1</p><p>2</p><p>3</p>');
    const [first, , last] = target.children;
    patchInnerHtml(target, '<p>1</p><h2>two</h2><p>3</p>');
    expect(target.children[0]).toBe(first);
    expect(target.children[2]).toBe(last);
  });

  it('puts back an image a keystroke took out, when a later one shows it again', () => {
    const removed = new RemovedImages();
    const target = body(`<p>x</p>\n${IMG}`);
    const img = target.querySelector('img');
    // « <b » before the image swallows it into a tag of another name; « <b> » gives it back.
    patchInnerHtml(target, `<p>x</p>\n<b${IMG}`, removed);
    expect(target.querySelector('img')).toBeNull();
    patchInnerHtml(target, `<p>x</p>\n<b>${IMG}`, removed);
    expect(target.querySelector('img')).toBe(img);
    expect(removed.size).toBe(0);
  });

  it('keeps only the newest taken-out images', () => {
    const removed = new RemovedImages(2);
    const imgs = ['a', 'b', 'c'].map((n) => body(`<img src="${n}.png">`).firstElementChild!);
    for (const img of imgs) removed.add(img);
    expect(removed.size).toBe(2);
    expect(removed.take('<img src="a.png">')).toBeUndefined();
    expect(removed.take('<img src="c.png">')).toBe(imgs[2]);
  });
});
