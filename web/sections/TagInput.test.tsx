import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { TagInput } from './TagInput';

function Held({ initial, regex = false, log }: { initial: string[]; regex?: boolean; log: (readonly string[])[] }) {
  const [tags, setTags] = useState<readonly string[]>(initial);
  return (
    <>
      <TagInput
        tags={tags}
        regex={regex}
        placeholder="Add tags (press Enter)"
        onChange={(next) => {
          log.push(next);
          setTags(next);
        }}
      />
      <textarea aria-label="next field" />
    </>
  );
}

const input = (): HTMLInputElement => screen.getByRole('textbox', { name: '' }) as HTMLInputElement;
const chips = (): string[] => screen.queryAllByTestId('tag-chip').map((c) => (c.textContent ?? '').replace(/×$/, ''));

describe('tag input keys', () => {
  it.each<[string, string[], string, boolean, string[], string]>([
    ['Enter commits the trimmed text', [], '  fantasy  {Enter}', false, ['fantasy'], ''],
    ['"," commits and is not typed', ['a'], 'b,', false, ['a', 'b'], ''],
    ['a duplicate adds nothing and clears', ['a'], 'a{Enter}', false, ['a'], ''],
    ['another letter case is a new item', ['a'], 'A{Enter}', false, ['a', 'A'], ''],
    ['spaces only add nothing and clear', ['a'], '   {Enter}', false, ['a'], ''],
    ['Backspace in an empty input removes the last chip', ['a', 'b', 'c'], '{Backspace}{Backspace}', false, ['a'], ''],
    ['Backspace after a space deletes only the space', ['a'], ' {Backspace}', false, ['a'], ''],
    ['a regex key keeps its commas', [], '\\d{{2,4}{Enter}', true, ['\\d{2,4}'], ''],
    ['a regex key still commits on Enter', ['x'], 'y{Enter}', true, ['x', 'y'], ''],
  ])('%s', async (_name, initial, keys, regex, expected, typed) => {
    const log: (readonly string[])[] = [];
    render(<Held initial={initial} regex={regex} log={log} />);
    await userEvent.type(input(), keys);
    expect(chips()).toEqual(expected);
    expect(input().value).toBe(typed);
  });

  it('commits typed text when focus leaves, by the Enter rule', async () => {
    const log: (readonly string[])[] = [];
    render(<Held initial={['a']} log={log} />);
    await userEvent.type(input(), ' dragon ');
    await userEvent.click(screen.getByLabelText('next field'));
    expect(chips()).toEqual(['a', 'dragon']);
    await userEvent.type(input(), 'a');
    await userEvent.tab();
    expect(log).toEqual([['a', 'dragon']]);
    expect(input().value).toBe('');
  });

  it('removes a chip by position and shows the placeholder only while empty', () => {
    const log: (readonly string[])[] = [];
    render(<Held initial={['x', 'x2', 'y']} log={log} />);
    expect(input().placeholder).toBe('');
    fireEvent.click(screen.getByLabelText('Remove x2'));
    expect(chips()).toEqual(['x', 'y']);
    fireEvent.click(screen.getByLabelText('Remove x'));
    fireEvent.click(screen.getByLabelText('Remove y'));
    expect(input().placeholder).toBe('Add tags (press Enter)');
  });

  it('leaves Enter to an input-method composition', () => {
    const log: (readonly string[])[] = [];
    render(<Held initial={[]} log={log} />);
    fireEvent.change(input(), { target: { value: 'にほん' } });
    fireEvent.keyDown(input(), { key: 'Enter', isComposing: true });
    expect(log).toEqual([]);
    expect(input().value).toBe('にほん');
    fireEvent.keyDown(input(), { key: 'Enter' });
    expect(log).toEqual([['にほん']]);
  });

  it('never splits pasted text at its commas', async () => {
    const log: (readonly string[])[] = [];
    render(<Held initial={[]} log={log} />);
    input().focus();
    await userEvent.paste('a, b, c');
    expect(input().value).toBe('a, b, c');
    expect(log).toEqual([]);
  });
});
