import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { CountedTextArea } from './CountedTextArea.tsx';
import { DEFAULT_AUTO_GROW, type AutoGrowFlags } from './settings.ts';
import { AutoGrowProvider } from './useAutoGrow.ts';

const allOn: AutoGrowFlags = Object.fromEntries(
  Object.keys(DEFAULT_AUTO_GROW).map((k) => [k, true]),
) as unknown as AutoGrowFlags;

function counterOf(box: HTMLElement): string | null {
  return box.parentElement?.querySelector('span')?.textContent ?? null;
}

describe('CountedTextArea counter', () => {
  it.each([
    ['empty', '', '0'],
    ['ascii', 'Hello', '5'],
    ['an emoji outside the BMP counts two', '😀', '2'],
    ['grouped digits', 'a'.repeat(12345), (12345).toLocaleString()],
  ])('%s', (_name, value, shown) => {
    render(<CountedTextArea value={value} onChange={() => {}} data-testid="box" />);
    expect(counterOf(screen.getByTestId('box'))).toBe(shown);
  });

  it('groups digits in an English locale', () => {
    expect((12345).toLocaleString('en-US')).toBe('12,345');
  });

  it('lets the pointer pass through to the box', () => {
    render(<CountedTextArea value="x" onChange={() => {}} data-testid="box" />);
    const counter = screen.getByTestId('box').parentElement?.querySelector('span');
    expect(counter).toHaveClass('pointer-events-none', 'absolute', 'right-2', 'bottom-2');
  });
});

describe('CountedTextArea editing', () => {
  it('reports the whole new text and shows the value it is given next', () => {
    const onChange = vi.fn();
    function Host() {
      const [text, setText] = useState('ab');
      return (
        <CountedTextArea
          value={text}
          onChange={(v) => {
            onChange(v);
            setText(v.toUpperCase());
          }}
          data-testid="box"
        />
      );
    }
    render(<Host />);
    const box = screen.getByTestId('box') as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'abc' } });
    expect(onChange).toHaveBeenCalledWith('abc');
    expect(box.value).toBe('ABC');
    expect(counterOf(box)).toBe('3');
  });

  it('without props beyond the required ones: 4 rows, no placeholder, resizable, not growing', () => {
    render(<CountedTextArea value="" onChange={() => {}} data-testid="box" />);
    const box = screen.getByTestId('box');
    expect(box).toHaveAttribute('rows', '4');
    expect(box).not.toHaveAttribute('placeholder');
    expect(box).toHaveClass('resize-y', 'bg-gray-800', 'border-gray-700', 'focus:border-orange-500');
    expect(box).not.toHaveClass('font-mono');
    expect(box).not.toHaveAttribute('data-auto-grow');
  });

  it('passes rows, placeholder, monospace and extra classes (after its own)', () => {
    render(
      <CountedTextArea
        value=""
        onChange={() => {}}
        rows={6}
        placeholder="Character description, background, and traits..."
        monospace
        className="pr-10"
        data-testid="box"
      />,
    );
    const box = screen.getByTestId('box');
    expect(box).toHaveAttribute('rows', '6');
    expect(box).toHaveAttribute('placeholder', 'Character description, background, and traits...');
    expect(box).toHaveClass('font-mono', 'text-sm');
    expect(box.className.split(' ').at(-1)).toBe('pr-10');
  });
});

describe('CountedTextArea auto-grow switch', () => {
  it.each([
    ['no provider', undefined, 'description' as const, false],
    ['flag off', DEFAULT_AUTO_GROW, 'description' as const, false],
    ['flag on', { ...DEFAULT_AUTO_GROW, description: true }, 'description' as const, true],
    ['another flag on', { ...DEFAULT_AUTO_GROW, scenario: true }, 'description' as const, false],
    ['no field, every flag on', allOn, undefined, false],
  ])('%s', (_name, flags, field, grows) => {
    const box = <CountedTextArea value="x" onChange={() => {}} field={field} data-testid="box" />;
    render(flags ? <AutoGrowProvider value={flags}>{box}</AutoGrowProvider> : box);
    const el = screen.getByTestId('box');
    if (grows) {
      expect(el).toHaveAttribute('data-auto-grow', 'true');
      expect(el).toHaveClass('resize-none');
      expect(el.style.overflowY).toBe('hidden');
    } else {
      expect(el).not.toHaveAttribute('data-auto-grow');
      expect(el).toHaveClass('resize-y');
      expect(el.style.height).toBe('');
    }
  });

  it('switching the flag off removes the attribute, the height and the overflow setting', () => {
    const view = (on: boolean) => (
      <AutoGrowProvider value={{ ...DEFAULT_AUTO_GROW, lorebookContent: on }}>
        <CountedTextArea value={'line\n'.repeat(8)} onChange={() => {}} field="lorebookContent" data-testid="box" />
      </AutoGrowProvider>
    );
    const { rerender } = render(view(true));
    const box = screen.getByTestId('box');
    expect(box.style.height).not.toBe('');
    rerender(view(false));
    expect(box).not.toHaveAttribute('data-auto-grow');
    expect(box.style.height).toBe('');
    expect(box.style.overflowY).toBe('');
    expect(box).toHaveClass('resize-y');
  });
});
