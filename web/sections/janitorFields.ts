// How the form's captions in JanitorAI mode map onto card fields. The service's PNG import reads
// a V1 card its own way: its "Bio (HTML)" comes from the card's `personality`, its "Personality"
// from the card's `description`.

import type { CardMember } from '../model/card';

export interface JanitorField {
  /** The key of the form field. */
  readonly ui: string;
  /** The caption in JanitorAI mode. */
  readonly label: string;
  /** The card field the form field is saved in. */
  readonly cardField: CardMember;
  /** The empty field's placeholder in JanitorAI mode. */
  readonly placeholder: string;
}

export const JANITOR_FIELD_MAP: readonly JanitorField[] = Object.freeze([
  { ui: 'name', label: 'Name', cardField: 'name', placeholder: 'Character name' },
  { ui: 'bio', label: 'Bio (HTML)', cardField: 'personality', placeholder: 'HTML shown on the character page...' },
  {
    ui: 'personality',
    label: 'Personality',
    cardField: 'description',
    placeholder: 'The character definition the AI reads...',
  },
  {
    ui: 'scenario',
    label: 'Scenario',
    cardField: 'scenario',
    placeholder: 'The setting or scenario for the conversation...',
  },
  { ui: 'firstMessage', label: 'First Message', cardField: 'first_mes', placeholder: "The character's opening message..." },
  {
    ui: 'exampleMessages',
    label: 'Example Messages',
    cardField: 'mes_example',
    placeholder: ['<START>', '{{user}}: Hello!', '{{char}}: Hi there!'].join('\n'),
  },
] as const satisfies readonly JanitorField[]);

/** The row of the given form key; any other key is a programming fault. */
export function getJanitorField(key: string): JanitorField {
  const field = JANITOR_FIELD_MAP.find((row) => row.ui === key);
  if (!field) throw new Error(`Unknown JanitorAI field: ${key}`);
  return field;
}

/** The hint line under a caption in JanitorAI mode. */
export function savedAsHint(fieldName: string): string {
  return `(saved as card: ${fieldName})`;
}
