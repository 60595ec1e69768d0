// The card form's sections, in their order on the screen.
export { CharacterSection, type CharacterSectionProps } from './CharacterSection';
export { MessagesSection, type MessagesSectionProps } from './MessagesSection';
export { SystemPromptSection } from './SystemPromptSection';
export { MetadataSection } from './MetadataSection';
export { AssetsSection, ASSET_TYPES, type AssetsSectionProps } from './AssetsSection';
export { LorebookSection, type LorebookSectionProps } from './LorebookSection';
export { FirstMessagePreview } from './FirstMessagePreview';
export { TagInput } from './TagInput';
export { JANITOR_FIELD_MAP, getJanitorField, savedAsHint } from './janitorFields';
export type { CardSectionProps, EditorMode } from './sectionProps';
