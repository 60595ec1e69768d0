// The card model: record, layouts and exact JSON text.
export * from './json.ts';
export * from './card.ts';
export * from './layouts.ts';
