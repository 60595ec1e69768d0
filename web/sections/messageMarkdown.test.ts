import { describe, expect, it } from 'vitest';
import { escapeMessageHtml, renderInlineMarkdown, renderMessageMarkdown } from './messageMarkdown';

describe('escapeMessageHtml', () => {
  it.each([
    ['<b>bold</b>', '&lt;b&gt;bold&lt;/b&gt;'],
    ['a & b', 'a &amp; b'],
    ['&lt;', '&amp;lt;'],
    [`"quotes" and 'apostrophes'`, `"quotes" and 'apostrophes'`],
  ])('%s', (text, html) => {
    expect(escapeMessageHtml(text)).toBe(html);
  });
});

describe('renderInlineMarkdown', () => {
  it.each([
    ['***both***', '<strong><em>both</em></strong>'],
    ['___both___', '<strong><em>both</em></strong>'],
    ['**strong**', '<strong>strong</strong>'],
    ['__strong__', '<strong>strong</strong>'],
    ['*em*', '<em>em</em>'],
    ['_em_', '<em>em</em>'],
    ['a _em_ b', 'a <em>em</em> b'],
    ['(_em_)', '(<em>em</em>)'],
    ['~~gone~~', '<del>gone</del>'],
    ['*a* and *b*', '<em>a</em> and <em>b</em>'],
    ['2*3*4', '2<em>3</em>4'],
    ['snake_case_name', 'snake_case_name'],
    ['_a_b_ ', '<em>a_b</em> '],
    ['*across\nlines*', '*across\nlines*'],
    ['**', '**'],
    ['`*not em*`', '<code class="preview-code">*not em*</code>'],
    ['``', '``'],
    ['*a `b` c*', '<em>a <code class="preview-code">b</code> c</em>'],
    ['`one` and `two`', '<code class="preview-code">one</code> and <code class="preview-code">two</code>'],
    ['%%CODE0%% `x`', '%%CODE0%% <code class="preview-code">x</code>'],
  ])('%j', (text, html) => {
    expect(renderInlineMarkdown(text)).toBe(html);
  });
});

describe('renderMessageMarkdown', () => {
  it.each([
    ['one paragraph', '<p>one paragraph</p>'],
    ['line one\nline two', '<p>line one<br>line two</p>'],
    ['first\n\nsecond', '<p>first</p>\n<p>second</p>'],
    ['<b>bold</b> & co', '<p>&lt;b&gt;bold&lt;/b&gt; &amp; co</p>'],
    ['<img src=x onerror=alert(1)>', '<p>&lt;img src=x onerror=alert(1)&gt;</p>'],
    ['```\n<b>*x*</b>\n```\nafter', '<pre class="preview-pre"><code>&lt;b&gt;*x*&lt;/b&gt;</code></pre>\n<p>after</p>'],
    ['```js\ncode', '<pre class="preview-pre"><code>code</code></pre>'],
    ['```\na\n\n  b\n```', '<pre class="preview-pre"><code>a\n\n  b</code></pre>'],
    ['```\na\n```rest\nb', '<pre class="preview-pre"><code>a</code></pre>\n<p>b</p>'],
    ['```\nx ```\ny\n```\nz', '<pre class="preview-pre"><code>x ```\ny</code></pre>\n<p>z</p>'],
    ['  ```  \na\n  ```', '<pre class="preview-pre"><code>a</code></pre>'],
    ['```OOC```\n*rest*', '<p>``<code class="preview-code">OOC</code>``<br><em>rest</em></p>'],
    ['a\n```OOC``` b', '<p>a<br>``<code class="preview-code">OOC</code>`` b</p>'],
    ['````\nx\n```', '<pre class="preview-pre"><code>x</code></pre>'],
    ['***', '<hr class="preview-hr">'],
    ['---', '<hr class="preview-hr">'],
    ['  ___  ', '<hr class="preview-hr">'],
    ['-*-', '<p>-*-</p>'],
    ['***both***', '<p><strong><em>both</em></strong></p>'],
    ['wait---', '<p>wait---</p>'],
    ['--- x', '<p>--- x</p>'],
    ['* * *', '<ul class="preview-ul"><li><em> </em></li></ul>'],
    ['> quoted\n> more', '<blockquote class="preview-quote"><p>quoted<br>more</p></blockquote>'],
    ['>', '<blockquote class="preview-quote"></blockquote>'],
    ['>hello world', '<blockquote class="preview-quote"><p>hello world</p></blockquote>'],
    ['>  two', '<blockquote class="preview-quote"><p> two</p></blockquote>'],
    ['> a\n>\n> b', '<blockquote class="preview-quote"><p>a</p>\n<p>b</p></blockquote>'],
    ['> > inner', '<blockquote class="preview-quote"><blockquote class="preview-quote"><p>inner</p></blockquote></blockquote>'],
    ['> - item', '<blockquote class="preview-quote"><ul class="preview-ul"><li>item</li></ul></blockquote>'],
    [' > not a quote', '<p> &gt; not a quote</p>'],
    ['- a\n  * b\n- *c*', '<ul class="preview-ul"><li>a</li><li>b</li><li><em>c</em></li></ul>'],
    ['- item\nparagraph', '<ul class="preview-ul"><li>item</li></ul>\n<p>paragraph</p>'],
    ['text\n- item', '<p>text</p>\n<ul class="preview-ul"><li>item</li></ul>'],
    ['-no space', '<p>-no space</p>'],
    ['a - b', '<p>a - b</p>'],
    ['x * y', '<p>x * y</p>'],
    ['  \n\t\n', ''],
  ])('%j', (message, html) => {
    expect(renderMessageMarkdown(message)).toBe(html);
  });

  it('renders thousands of nested quotes without a deep call stack', () => {
    const depth = 20_000;
    const html = renderMessageMarkdown(`${'>'.repeat(depth)} deep`);
    expect(html.startsWith('<blockquote class="preview-quote">'.repeat(depth) + '<p>deep</p>')).toBe(true);
    expect(html.endsWith('</blockquote>'.repeat(depth))).toBe(true);
  });

  it('shows every typed element as text, never as markup', () => {
    const doc = new DOMParser().parseFromString(
      renderMessageMarkdown('<script>x</script>\n\n> <iframe>\n- <a href="y">z</a>\n`<i>`\n```\n<svg>\n```'),
      'text/html',
    );
    const tags = new Set([...doc.body.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()));
    expect([...tags].sort()).toEqual(['blockquote', 'code', 'li', 'p', 'pre', 'ul']);
  });
});
