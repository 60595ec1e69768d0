import { describe, expect, it } from 'vitest';
import { contentMarkup } from './contentMarkup.ts';
import { mendCopiedBlocks } from './copiedBlocks.ts';
import { parseAsContentOf, sameChildren } from './patchChildren.ts';

/**
 * A body holding `html` as editing may leave it, which no parse gives: each « x-NAME » element
 * becomes a NAME element with its attributes and content where it stands (« x-td » a cell
 * wherever it is).
 */
function edited(html: string, doc = document.implementation.createHTMLDocument('')): HTMLElement {
  doc.body.innerHTML = html;
  for (const stand of Array.from(doc.body.querySelectorAll('*')).filter((el) => el.localName.startsWith('x-'))) {
    const el = doc.createElement(stand.localName.slice(2));
    for (const attr of Array.from(stand.attributes)) el.setAttribute(attr.name, attr.value);
    el.append(...stand.childNodes);
    stand.replaceWith(el);
  }
  return doc.body;
}

const TABLE = (cell: string): string => `<p>intro</p><table style="width:100%"><tbody><tr>${cell}<td>two</td></tr></tbody></table><p>end</p>`;

describe('blocks an engine copied for pasted lines where markup cannot nest them', () => {
  it.each<[name: string, editedHtml: string, mended: string]>([
    [
      'cells in the middle of a cell\'s text, one with an empty line',
      TABLE('<td>cel<x-td>a</x-td><x-td><br></x-td><x-td>b</x-td>l <i>one</i></td>'),
      TABLE('<td>cel<div>a</div><div><br></div><div>b</div>l <i>one</i></td>'),
    ],
    [
      'header cells copied with their attributes into an italic',
      TABLE('<th id="h" style="color:red">cell <i>o<x-th id="h" style="color:red">a</x-th><x-th id="h" style="color:red">b</x-th>ne</i></th>'),
      TABLE('<th id="h" style="color:red">cell <i>o<div>a</div><div>b</div>ne</i></th>'),
    ],
    ['a cell copied into a copy of itself', TABLE('<td>x<x-td>a<x-td>b</x-td></x-td></td>'), TABLE('<td>x<div>a<div>b</div></div></td>')],
    ['a definition copied into a definition', '<dl><dt>x</dt><dd>cela<x-dd><br></x-dd>bl <i>one</i></dd></dl>', '<dl><dt>x</dt><dd>cela<div><br></div>bl <i>one</i></dd></dl>'],
    ['a list item copied into a list item (where the parser closes one)', '<ul><li>cel<x-li>a</x-li>l</li></ul>', '<ul><li>cel<div>a</div>l</li></ul>'],
  ])('%s become divs holding their lines, and the markup parses back', (_name, editedHtml, mended) => {
    const body = edited(editedHtml);
    expect(mendCopiedBlocks(body, body.childNodes)).toBe(true);
    expect(body.innerHTML).toBe(mended);
    expect(sameChildren(parseAsContentOf(body, contentMarkup(body)), body)).toBe(true);
  });

  it.each<[name: string, html: string, edit?: (body: HTMLElement) => void]>([
    ['cells of a table in a cell', TABLE('<td>x<table><tbody><tr><td>in</td></tr></tbody></table></td>')],
    ['a list in a list item', '<ul><li>a<ol><li>b</li></ol></li></ul>'],
    ['list items and definitions in a div', '<ul><div><li>a</li></div></ul><dl><div><dt>t</dt><dd>d</dd></div></dl>'],
    // No markup says an element in raw text, nor a div there: what bringing the frame to the parse does.
    ['a cell put into raw text', '<xmp>a</xmp>', (body) => body.firstElementChild!.append(body.ownerDocument.createElement('td'))],
  ])('leaves %s as it is', (_name, html, edit) => {
    const body = edited(html);
    edit?.(body);
    const before = body.innerHTML;
    expect(mendCopiedBlocks(body, body.childNodes)).toBe(false);
    expect(body.innerHTML).toBe(before);
  });

  it('looks only inside the children it is given', () => {
    const body = edited(`${TABLE('<td>a<x-td>b</x-td></td>')}<ul><li>c<x-li>d</x-li></li></ul>`);
    expect(mendCopiedBlocks(body, [body.querySelector('ul')!])).toBe(true);
    expect(body.querySelector('td td')).not.toBeNull();
    expect(body.querySelector('ul')!.outerHTML).toBe('<ul><li>c<div>d</div></li></ul>');
  });

  it('moves the lines\' own nodes, and the caret stays at its character', () => {
    const body = edited(TABLE('<td>cel<x-td>a</x-td><x-td>b<img src="x.png"></x-td>l</td>'), document);
    const text = body.querySelector('td td:last-of-type')!.firstChild!;
    const img = body.querySelector('img')!;
    const selection = document.getSelection()!;
    selection.collapse(text, 1);
    mendCopiedBlocks(body, body.childNodes);
    expect(text.parentElement!.localName).toBe('div');
    expect(img.isConnected).toBe(true);
    expect([selection.focusNode, selection.focusOffset]).toEqual([text, 1]);
  });
});
