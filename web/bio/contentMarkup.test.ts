import { describe, expect, it } from 'vitest';
import { contentMarkup, MarkupCache, runMarkup } from './contentMarkup.ts';
import { parseAsContentOf, sameChildren } from './patchChildren.ts';

/** A body holding the whole parse of `html`, as the preview's frame holds a bio. */
function body(html: string): HTMLElement {
  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = html;
  return doc.body;
}

describe('the markup written for a body', () => {
  it.each([
    ['elements, text and comments', '<!-- c --><div id="a" class="b"><p>x <b>y</b></p><br><img src="a.png" alt=""></div>', null],
    ['attributes in the order given', '<p id="x" class="y">t</p><p class="y" id="x">t</p>', null],
    ['escapes in text and attributes', '<p title="a&amp;&quot;&lt;&gt;&nbsp;">a &amp; &lt;b&gt;&nbsp;</p>', null],
    ['equivalent markup in its usual form', '<P Title=x>a &amp b<BR/>', '<p title="x">a &amp; b<br></p>'],
    ['raw text as it stands', '<style>p > a { }</style><xmp>a & <b></xmp><script>1 < 2</script>', null],
    ['a template\'s content', '<template><p a="1">t</p><template>u</template></template>', null],
    ['svg and math with their own attribute names', '<svg viewBox="0 0 1 1" xlink:href="#a" xml:lang="en"><circle r="1"></circle></svg><math><mi>m</mi></math>', null],
    ['a line feed starting a pre, a textarea or a listing, written twice', '<pre>\n\n\nx</pre><textarea>\n\nt</textarea><listing>\n\nl</listing>', '<pre>\n\n\nx</pre><textarea>\n\nt</textarea><listing>\n\nl</listing>'],
    ['no doubled line feed where the text starts otherwise', '<pre>x\n</pre><pre><b>\nx</b></pre>', null],
    ['no end tag after a plaintext, nor after what holds it', '<p>edit</p>\n<div><plaintext>a</b>', null],
    [
      'a carriage return as a character reference, in text, attributes, a pre\'s start and a textarea',
      '<p title="t&#13;u">cr&#13;in text&#13;\n</p><pre>&#13;x</pre><textarea>&#13;\r\nn</textarea>',
      '<p title="t&#13;u">cr&#13;in text&#13;\n</p><pre>&#13;x</pre><textarea>&#13;\nn</textarea>',
    ],
  ])('%s', (_name, bio, written) => {
    const shown = body(bio);
    const markup = contentMarkup(shown);
    if (written !== null) expect(markup).toBe(written);
    else expect(markup).toBe(bio);
    // And a whole parse of what was written is the same tree.
    expect(sameChildren(parseAsContentOf(shown, markup), shown)).toBe(true);
  });

  it.each([
    ['<p>edit</p>\n<pre>\n\n\nx</pre>', '<p>editxxxxx</p>\n<pre>\n\n\nx</pre>'],
    ['<p>edit</p>\n<textarea>\n\n\nx</textarea>', '<p>editxxxxx</p>\n<textarea>\n\n\nx</textarea>'],
    ['<p>edit</p>\n<listing>\n\n\nx</listing>', '<p>editxxxxx</p>\n<listing>\n\n\nx</listing>'],
    ['<p>edit</p>\n<plaintext>ab', '<p>editxxxxx</p>\n<plaintext>ab'],
  ])('leaves the rest of %j as it was through edits elsewhere', (start, end) => {
    let bio = start;
    for (let edit = 0; edit < 5; edit++) {
      const shown = body(bio);
      (shown.querySelector('p')!.firstChild as Text).appendData('x');
      bio = contentMarkup(shown);
    }
    expect(bio).toBe(end);
  });

  it.each([
    ['a line break inside raw text', '<xmp>ab</xmp>', (b: HTMLElement) => b.querySelector('xmp')!.append(document.createElement('br')), '<xmp>ab<br></xmp>'],
    ['an element after a plaintext, written before it', '<plaintext>ab', (b: HTMLElement) => b.append(document.createElement('p')), '<p></p><plaintext>ab'],
    ['an element after what holds a plaintext', '<div><plaintext>ab', (b: HTMLElement) => b.append(document.createElement('p')), '<p></p><div><plaintext>ab'],
    ['a plaintext after a plaintext, as its text', '<plaintext>ab', (b: HTMLElement) => b.append(document.createElement('plaintext')), '<plaintext>ab<plaintext>'],
  ])('writes a body no markup can say as markup that parses otherwise: %s', (_name, bio, edit, written) => {
    const shown = body(bio);
    edit(shown);
    expect(contentMarkup(shown)).toBe(written);
    expect(sameChildren(parseAsContentOf(shown, written), shown)).toBe(false);
  });
});

describe('markup written again after an edit', () => {
  it.each<[name: string, bio: string, edit: (b: HTMLElement) => void]>([
    ['text typed into a nested element', '<div><p>a <b>b</b></p></div><p>c</p>', (b) => (b.querySelector('b')!.firstChild as Text).appendData('x')],
    ['an attribute changed', '<div><p id="a">t</p></div><p>c</p>', (b) => b.querySelector('p')!.setAttribute('id', 'z')],
    ['an element added and one removed', '<div><p>a</p></div><p>c</p>', (b) => b.querySelector('div')!.replaceChildren(document.createElement('hr'))],
    ['a plaintext added after a cached element', '<div><p>a</p></div><p>c</p>', (b) => b.append(document.createElement('plaintext'))],
  ])('writes what a first write would write: %s', (_name, bio, edit) => {
    const shown = body(bio);
    const cache = new MarkupCache();
    contentMarkup(shown, cache);
    const observer = new MutationObserver(() => {});
    observer.observe(shown, { subtree: true, childList: true, characterData: true, attributes: true });
    edit(shown);
    cache.forgetChanges(observer.takeRecords());
    expect(contentMarkup(shown, cache)).toBe(contentMarkup(shown));
    const first = shown.firstChild!;
    expect(runMarkup(first, first, cache)).toBe(contentMarkup(shown).slice(0, (first as Element).outerHTML?.length ?? 0));
  });
});
