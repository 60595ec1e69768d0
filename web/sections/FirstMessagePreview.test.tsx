import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { avatarLetter, FirstMessagePreview } from './FirstMessagePreview';

describe('first-message preview', () => {
  it.each([
    ['Ann', 'A'],
    ['  bob ', 'B'],
    ['   ', '?'],
    ['', '?'],
    ['😀 Smile', '😀'],
    ['ölaf', 'Ö'],
  ])('name %j has the avatar letter %j', (name, letter) => {
    expect(avatarLetter(name)).toBe(letter);
  });

  it.each([
    ['', 'Character'],
    ['   ', '   '],
    ['Ann', 'Ann'],
  ])('name %j shows as %j', (name, shown) => {
    render(<FirstMessagePreview message="hi" characterName={name} />);
    const header = screen.getByTestId('first-message-preview').firstElementChild!;
    expect(header.children[1]!.textContent).toBe(shown);
    expect(header.children[2]!.textContent).toBe('First message');
  });

  it.each(['', ' \n\t '])('message %j shows "No first message yet."', (message) => {
    render(<FirstMessagePreview message={message} characterName="Ann" />);
    expect(screen.getByTestId('preview-bubble').textContent).toBe('No first message yet.');
  });

  it('shows typed HTML as text and the avatar image when there is a portrait', () => {
    render(<FirstMessagePreview message={'<b>bold</b> *em*'} characterName="Ann" imageData="data:image/png;base64,AA==" className="mt-3" />);
    const bubble = screen.getByTestId('preview-bubble');
    expect(bubble.querySelector('b')).toBeNull();
    expect(bubble.innerHTML).toBe('<p>&lt;b&gt;bold&lt;/b&gt; <em>em</em></p>');
    const frame = screen.getByTestId('first-message-preview');
    expect(frame.className).toContain('mt-3');
    expect([...frame.querySelectorAll('img')].map((i) => [i.getAttribute('src'), i.getAttribute('alt')])).toEqual([
      ['data:image/png;base64,AA==', ''],
      ['data:image/png;base64,AA==', ''],
    ]);
  });
});
