import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CardLayout, CardRecord } from '../model/card';
import { CharacterSection } from './CharacterSection';
import type { EditorMode } from './sectionProps';
import { SystemPromptSection } from './SystemPromptSection';
import { CardHolder, newHeld } from './testCard';

function show(initial: Partial<CardRecord>, version: CardLayout, mode: EditorMode) {
  const held = newHeld();
  render(
    <CardHolder initial={initial} version={version} held={held}>
      {(data, ver, onChange) => (
        <>
          <CharacterSection data={data} version={ver} onChange={onChange} mode={mode} theme="janitor" />
          <SystemPromptSection data={data} version={ver} onChange={onChange} />
        </>
      )}
    </CardHolder>,
  );
  return held;
}

const CARD = { name: 'Ann', nickname: 'Annie', description: 'DESC', personality: '<p>bio</p>', scenario: 'SCN' };

describe('character section', () => {
  it.each<[EditorMode, string, [string, string, string, string][]]>([
    [
      'janitor',
      'Character',
      [
        ['character-name', 'Name *(saved as card: name)', 'Ann', 'name'],
        ['bio-input', 'Bio (HTML) *(saved as card: personality)', '<p>bio</p>', 'personality'],
        ['character-description', 'Personality *(saved as card: description)', 'DESC', 'description'],
        ['character-scenario', 'Scenario(saved as card: scenario)', 'SCN', 'scenario'],
      ],
    ],
    [
      'standard',
      'Basic Information',
      [
        ['character-name', 'Name *', 'Ann', 'name'],
        ['character-description', 'Description *', 'DESC', 'description'],
        ['character-personality', 'Personality', '<p>bio</p>', 'personality'],
        ['character-scenario', 'Scenario', 'SCN', 'scenario'],
      ],
    ],
  ])('%s mode captions, values and the fields they report', (mode, heading, rows) => {
    const held = show(CARD, 'v2', mode);
    const section = screen.getByTestId('character-section');
    expect(within(section).getAllByRole('heading')[0]!.textContent).toBe(heading);
    const captions = [...section.querySelectorAll('.text-gray-300.font-medium')].map((c) => c.textContent);
    expect(captions.filter((c) => rows.some((r) => r[1] === c))).toEqual(rows.map((r) => r[1]));
    for (const [testId, , value] of rows) {
      expect((screen.getByTestId(testId) as HTMLInputElement).value, testId).toBe(value);
    }
    rows.forEach(([testId], i) => fireEvent.change(screen.getByTestId(testId), { target: { value: `new ${i}` } }));
    expect(held.reports).toEqual(rows.map((r, i) => ({ [r[3]]: `new ${i}` })));
  });

  it.each<[EditorMode, [string, string, number | null][]]>([
    [
      'janitor',
      [
        ['character-name', 'Character name', null],
        ['character-nickname', 'Display name (replaces {{char}})', null],
        ['bio-input', 'Paste or write the bio HTML here...', null],
        ['character-description', 'The character definition the AI reads...', 6],
        ['character-scenario', 'The setting or scenario for the conversation...', 3],
        ['system-prompt', 'Custom system prompt for this character...', 5],
        ['post-history-instructions', 'Instructions to insert after chat history...', 4],
      ],
    ],
    [
      'standard',
      [
        ['character-name', 'Character name', null],
        ['character-nickname', 'Display name (replaces {{char}})', null],
        ['character-description', 'Character description, background, and traits...', 6],
        ['character-personality', 'Character personality traits...', 3],
        ['character-scenario', 'The setting or scenario for the conversation...', 3],
        ['system-prompt', 'Custom system prompt for this character...', 5],
        ['post-history-instructions', 'Instructions to insert after chat history...', 4],
      ],
    ],
  ])('%s mode placeholders and box heights', (mode, rows) => {
    show({}, 'v3', mode);
    for (const [testId, placeholder, height] of rows) {
      const field = screen.getByTestId(testId);
      expect(field.getAttribute('placeholder'), testId).toBe(placeholder);
      if (height !== null) expect(field.getAttribute('rows'), testId).toBe(String(height));
    }
    expect(screen.getByText('Replaces the global system prompt. Use {{original}} to include the default prompt.')).toBeInTheDocument();
  });

  it.each<[CardLayout, boolean]>([
    ['v1', false],
    ['v1x', false],
    ['v2', false],
    ['v3', true],
  ])('%s shows the nickname: %s, and the card keeps it either way', (version, shown) => {
    const held = show(CARD, version, 'standard');
    expect(screen.queryByTestId('character-nickname') !== null).toBe(shown);
    fireEvent.change(screen.getByTestId('character-name'), { target: { value: '' } });
    expect(held.card.nickname).toBe('Annie');
    expect(held.card.name).toBe('');
  });

  it('shows values of other kinds as text and keeps them until edited', () => {
    const held = show({ name: 42, description: { a: 1 }, scenario: null } as unknown as Partial<CardRecord>, 'v3', 'standard');
    expect((screen.getByTestId('character-name') as HTMLInputElement).value).toBe('42');
    expect((screen.getByTestId('character-description') as HTMLTextAreaElement).value).toBe('{"a":1}');
    expect((screen.getByTestId('character-scenario') as HTMLTextAreaElement).value).toBe('');
    expect(held.card.name).toBe(42);
    fireEvent.change(screen.getByTestId('character-name'), { target: { value: '421' } });
    expect(held.card.name).toBe('421');
    expect(held.card.description).toEqual({ a: 1 });
  });
});

describe('system prompt section', () => {
  it.each<[CardLayout, boolean]>([
    ['v1', false],
    ['v1x', false],
    ['v2', true],
    ['v3', true],
  ])('%s shows it: %s', (version, shown) => {
    const held = show({ system_prompt: 'S', post_history_instructions: 'P' }, version, 'standard');
    expect(screen.queryByTestId('system-prompt-section') !== null).toBe(shown);
    if (!shown) return;
    fireEvent.change(screen.getByTestId('system-prompt'), { target: { value: 'S2' } });
    fireEvent.change(screen.getByTestId('post-history-instructions'), { target: { value: 'P2' } });
    expect(held.reports).toEqual([{ system_prompt: 'S2' }, { post_history_instructions: 'P2' }]);
    expect(screen.getByText('Also known as "jailbreak" or "UJB". Inserted after the chat history. Use {{original}} for default.')).toBeInTheDocument();
  });
});
