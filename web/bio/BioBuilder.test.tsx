import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BioBuilder, SECTION_DRAG_TYPE } from './BioBuilder';
import { REVEAL_GUIDANCE, compileBuilderHtml, getBuilderTheme, type BuilderSection } from './builder';
import { BUILDER_STATE_KEY } from './builderState';

afterEach(() => vi.restoreAllMocks());

/** The builder over a bio held in state, as the bio editor holds it. */
function Harness({ initial = '', onApply }: { initial?: string; onApply?: (html: string) => void }): React.JSX.Element {
  const [bio, setBio] = useState(initial);
  return (
    <BioBuilder
      value={bio}
      onChange={(html) => {
        onApply?.(html);
        setBio(html);
      }}
    />
  );
}

function stored(): { sections: Record<string, unknown>[]; themeId: string } {
  return JSON.parse(localStorage.getItem(BUILDER_STATE_KEY) ?? 'null');
}

function storeSections(sections: readonly Partial<BuilderSection>[] | unknown[], themeId = 'midnight'): void {
  localStorage.setItem(BUILDER_STATE_KEY, JSON.stringify({ sections, themeId }));
}

const status = (): string => screen.getByTestId('bio-builder-status').textContent ?? '';
const ids = (): string[] => stored().sections.map((s) => s.id as string);

describe('BioBuilder status and apply', () => {
  it('starts empty: nothing to apply, 0 chars, and the empty-list line', () => {
    render(<Harness />);
    expect(status()).toBe('0 sections · 0 chars compiled · matches bio');
    expect(screen.getByTestId('apply-to-bio-button')).toBeDisabled();
    expect(screen.getByText(/^No sections yet\. Add one, or load the compatibility test card/)).toBeInTheDocument();
    expect(screen.queryByTestId('section-list')).toBeNull();
    expect(stored()).toEqual({ sections: [], themeId: 'midnight' });
  });

  it('counts sections, applies the compiled HTML, then tells whether the bio still matches', async () => {
    const user = userEvent.setup();
    const onApply = vi.fn();
    render(<Harness initial="<p>old</p>" onApply={onApply} />);
    await user.click(screen.getByTestId('add-section-button'));
    const one = compileBuilderHtml(stored().sections as unknown as BuilderSection[], getBuilderTheme('midnight'));
    expect(status()).toBe(`1 section · ${one.length.toLocaleString()} chars compiled · differs from bio`);
    await user.click(screen.getByTestId('add-section-button'));
    const two = compileBuilderHtml(stored().sections as unknown as BuilderSection[], getBuilderTheme('midnight'));
    expect(status()).toBe(`2 sections · ${two.length.toLocaleString()} chars compiled · differs from bio`);

    await user.click(screen.getByTestId('apply-to-bio-button'));
    expect(onApply).toHaveBeenCalledWith(two);
    expect(status()).toBe(`2 sections · ${two.length.toLocaleString()} chars compiled · applied (${two.length.toLocaleString()}) · matches bio`);

    await user.type(screen.getByTestId(`section-title-${ids()[0]}`), '!');
    expect(status()).toMatch(new RegExp(` · applied \\(${two.length.toLocaleString()}\\) · differs from bio$`));
  });

  it('shows the compiled document in a frame that grants nothing', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(screen.getByTestId('add-section-button'));
    const frame = screen.getByTitle('Compiled bio preview');
    expect(frame).toHaveAttribute('sandbox', '');
    expect(frame.getAttribute('srcdoc')).toContain('<h3 style=');
  });
});

describe('BioBuilder section edits', () => {
  it('edits title, body, divider and theme, storing the state after every change', async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.click(screen.getByTestId('add-section-button'));
    const [id] = ids();
    const title = screen.getByTestId(`section-title-${id}`);
    await user.clear(title);
    await user.type(title, 'Hi');
    await user.type(screen.getByTestId(`section-body-${id}`), 'a{Enter}b');
    await user.click(screen.getByTestId(`section-divider-${id}`));
    await user.selectOptions(screen.getByTestId('bio-theme-select'), 'terminal');
    expect(stored()).toEqual({
      sections: [{ id, title: 'Hi', body: 'a\nb', images: [], divider: true }],
      themeId: 'terminal',
    });
    expect(screen.getByLabelText('Section 1 title')).toBe(title);
    expect(screen.getByLabelText('Section 1 body')).toHaveValue('a\nb');
  });

  it('moves with the arrow buttons, the first up and the last down disabled, and deletes at once', async () => {
    const user = userEvent.setup();
    storeSections(['a', 'b', 'c'].map((id) => ({ id, title: id.toUpperCase() })));
    render(<Harness />);
    expect(screen.getByTestId('move-up-a')).toBeDisabled();
    expect(screen.getByTestId('move-down-c')).toBeDisabled();
    expect(screen.getByTestId('move-down-a')).toBeEnabled();
    await user.click(screen.getByTestId('move-down-a'));
    expect(ids()).toEqual(['b', 'a', 'c']);
    await user.click(screen.getByLabelText('Move section 3 up'));
    expect(ids()).toEqual(['b', 'c', 'a']);
    await user.click(screen.getByLabelText('Delete section 1'));
    expect(ids()).toEqual(['c', 'a']);
  });

  it('keeps the typed image text while the box has focus and shows the clean list after', async () => {
    const user = userEvent.setup();
    storeSections([{ id: 'a', title: 'A' }]);
    render(<Harness />);
    const box = screen.getByTestId('section-images-a');
    expect(box).toHaveAttribute('placeholder', 'https://ella.janitorai.com/media-approved/...');
    await user.type(box, 'https://x/1.png{Enter}');
    expect(box).toHaveValue('https://x/1.png\n');
    expect(stored().sections[0].images).toEqual(['https://x/1.png']);
    await user.paste('https://x/2.png\n https://x/3.png ');
    expect(stored().sections[0].images).toEqual(['https://x/1.png', 'https://x/2.png', 'https://x/3.png']);
    await user.tab();
    expect(box).toHaveValue('https://x/1.png\nhttps://x/2.png\nhttps://x/3.png');
  });

  it('sets and removes the reveal, with its guidance line', async () => {
    const user = userEvent.setup();
    storeSections([{ id: 'a', title: 'A' }]);
    render(<Harness />);
    const select = screen.getByTestId('section-reveal-a');
    expect(within(select).getAllByRole('option').map((o) => o.textContent)).toEqual([
      'Always visible',
      'Spoiler: click-to-reveal (details)',
      'Spoiler: black bars (select to read)',
      'Spoiler: blur filter',
    ]);
    await user.selectOptions(select, 'redaction');
    expect(stored().sections[0].reveal).toBe('redaction');
    expect(screen.getByTestId('reveal-guidance-a')).toHaveTextContent(REVEAL_GUIDANCE.redaction);
    await user.selectOptions(select, '');
    expect(stored().sections[0]).not.toHaveProperty('reveal');
    expect(screen.queryByTestId('reveal-guidance-a')).toBeNull();
  });

  it('shows the risky CSS problem under the input and removes the CSS when cleared', async () => {
    const user = userEvent.setup();
    storeSections([{ id: 'a', title: 'A' }]);
    render(<Harness />);
    const css = screen.getByTestId('section-css-a');
    await user.type(css, 'color:red;{{}');
    expect(screen.getByTestId('css-error-a')).toHaveTextContent(
      'Custom CSS must not contain tags (< >), braces { } url() or expression().',
    );
    await user.clear(css);
    expect(stored().sections[0]).not.toHaveProperty('riskyCss');
    expect(screen.queryByTestId('css-error-a')).toBeNull();
  });
});

describe('BioBuilder compatibility test card', () => {
  it.each([
    ['no sections: asks nothing', [], undefined, true],
    ['sections, answer yes', [{ id: 'a', title: 'A' }], true, true],
    ['sections, answer no', [{ id: 'a', title: 'A' }], false, false],
  ])('%s', async (_name, sections, answer, loaded) => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer ?? false);
    storeSections(sections);
    render(<Harness />);
    await user.click(screen.getByTestId('load-compat-button'));
    if (answer === undefined) expect(confirm).not.toHaveBeenCalled();
    else expect(confirm).toHaveBeenCalledWith('Replace the current sections with the compatibility test card?');
    // The answer arrives as a promise: the sections change once it has settled.
    await waitFor(() =>
      expect(ids()).toEqual(loaded ? expect.arrayContaining(['compat-baseline', 'compat-spoiler-blur']) : ['a']),
    );
    expect(stored().themeId).toBe(loaded ? 'dossier' : 'midnight');
    if (loaded) expect(screen.getByTestId('bio-theme-select')).toHaveValue('dossier');
  });
});

describe('BioBuilder stored state of any shape', () => {
  it('opens a foreign stored state without failing, showing non-texts as empty', () => {
    localStorage.setItem(
      BUILDER_STATE_KEY,
      JSON.stringify({
        sections: [
          { id: 'a', title: 'A', body: 5, images: [1, 'https://x'], riskyCss: { x: 1 }, reveal: 'sparkle', divider: 'yes' },
          { id: 'a', title: 'Twin' },
          null,
        ],
        themeId: 42,
      }),
    );
    render(<Harness />);
    expect(screen.getByTestId('section-body-a')).toHaveValue('');
    expect(screen.getByTestId('section-images-a')).toHaveValue('https://x');
    expect(screen.getByTestId('section-css-a')).toHaveValue('');
    expect(screen.getByTestId('section-reveal-a')).toHaveValue('');
    expect(screen.getByTestId('section-divider-a')).toBeChecked();
    expect(screen.getAllByDisplayValue('Twin')).toHaveLength(1);
    expect(screen.getByTestId('bio-theme-select')).toHaveValue('midnight');
    expect(status()).toMatch(/^2 sections · /);
  });
});

/** A stand-in for the browser's drag data: what a drag carries, by type. */
function dragData(types: Record<string, string> = {}) {
  const data = new Map(Object.entries(types));
  return {
    get types() {
      return [...data.keys()];
    },
    setData: (type: string, value: string) => data.set(type, value),
    getData: (type: string) => data.get(type) ?? '',
    setDragImage: () => undefined,
    effectAllowed: 'all',
    dropEffect: 'none',
  };
}

describe('BioBuilder drag and drop', () => {
  function setup() {
    storeSections(['a', 'b', 'c'].map((id) => ({ id, title: id })));
    render(<Harness />);
    const handles = screen.getAllByTitle('Drag to reorder');
    const card = (id: string) => screen.getByTestId(`section-card-${id}`);
    return { handles, card };
  }

  function dragHandle(handle: HTMLElement, target: HTMLElement | null): void {
    const dataTransfer = dragData();
    act(() => {
      fireEvent.dragStart(handle, { dataTransfer });
      if (target) {
        fireEvent.dragOver(target, { dataTransfer });
        fireEvent.drop(target, { dataTransfer });
      }
      fireEvent.dragEnd(handle, { dataTransfer });
    });
  }

  it.each([
    ['first onto last', 0, 'c', ['b', 'c', 'a']],
    ['last onto first', 2, 'a', ['c', 'a', 'b']],
    ['a card onto itself', 1, 'b', ['a', 'b', 'c']],
  ])('moves %s when the drag starts on the handle', (_name, from, onto, order) => {
    const { handles, card } = setup();
    expect(handles[0]).toHaveAttribute('aria-hidden', 'true');
    dragHandle(handles[from], card(onto));
    expect(ids()).toEqual(order);
  });

  it('marks the drag with its own data type', () => {
    const { handles } = setup();
    const dataTransfer = dragData();
    fireEvent.dragStart(handles[0], { dataTransfer });
    expect(dataTransfer.types).toEqual([SECTION_DRAG_TYPE]);
  });

  it('moves nothing for selected text dragged from one body onto another card', () => {
    const { card } = setup();
    const dataTransfer = dragData({ 'text/plain': 'some words' });
    const over = fireEvent.dragOver(card('c'), { dataTransfer });
    fireEvent.drop(card('c'), { dataTransfer });
    expect(over).toBe(true); // not taken as a drop target: the default action stands
    expect(ids()).toEqual(['a', 'b', 'c']);
  });

  it('forgets a card drag released outside any card, so a later drop moves nothing', () => {
    const { handles, card } = setup();
    dragHandle(handles[2], null);
    // A drop of the same type that no handle of this list started (another window, a synthetic one).
    fireEvent.drop(card('a'), { dataTransfer: dragData({ [SECTION_DRAG_TYPE]: 'c' }) });
    expect(ids()).toEqual(['a', 'b', 'c']);
  });

  it('moves nothing when the list shrank under the drag', () => {
    const { handles, card } = setup();
    const dataTransfer = dragData();
    act(() => {
      fireEvent.dragStart(handles[2], { dataTransfer });
    });
    fireEvent.click(screen.getByTestId('delete-section-c'));
    fireEvent.drop(card('a'), { dataTransfer });
    expect(ids()).toEqual(['a', 'b']);
  });
});
