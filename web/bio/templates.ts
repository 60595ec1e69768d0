// The bio's starter template and the user's saved templates, stored under one local-storage key.
// Every operation reads the stored list afresh: what storage holds is always the list that counts.
// Entries that cannot be shown (written by another version, say) are not listed, but an add or a
// delete writes them back with the rest: only the one change is made to what is stored.

import { trimWhiteSpace } from './lint';

/**
 * The starter bio: a hook line, a main image, two panels and a two-image gallery, one element per
 * line, no blank lines, no indentation. The capitalised words are placeholders for the user.
 */
export const STARTER_TEMPLATE = [
  '<p style="color:ACCENT_COLOR;font-weight:700;text-align:center;margin:0 0 1rem 0">Hook line: one or two sentences about where the story starts and why someone should click. About 190 characters of it show on the browse card.</p>',
  '<div style="display:grid;width:100%;margin:0 0 1.5rem 0"><img src="MAIN_IMAGE_LINK" alt="" style="width:100%;height:auto;display:block;border-radius:10px"></div>',
  '<div style="display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:.75rem;margin:0 0 1.5rem 0">',
  '<div style="background:rgba(255,255,255,.05);border:1px solid ACCENT_COLOR;border-radius:10px;padding:.75rem 1rem"><span style="display:block;font-size:.75rem;color:#a0a0a0">Panel one</span><span style="color:#e6e6e6;line-height:1.6">Short panel text. Copy this whole line to add another panel, delete it to remove one.</span></div>',
  '<div style="background:rgba(255,255,255,.05);border:1px solid rgba(255,255,255,.12);border-radius:10px;padding:.75rem 1rem"><span style="display:block;font-size:.75rem;color:#a0a0a0">Panel two</span><span style="color:#e6e6e6;line-height:1.6">A second panel. Uneven text lengths are fine, the grid auto-fits.</span></div>',
  '</div>',
  '<div style="font-size:1.15rem;font-weight:700;color:ACCENT_COLOR;border-bottom:1px solid rgba(255,255,255,.15);padding:0 0 .4rem 0;margin:1.5rem 0 .8rem 0">Gallery</div>',
  '<div style="display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:.75rem">',
  '<div style="display:grid"><img src="GALLERY_IMAGE_LINK_1" alt="" style="width:100%;height:auto;display:block;border-radius:10px"></div>',
  '<div style="display:grid"><img src="GALLERY_IMAGE_LINK_2" alt="" style="width:100%;height:auto;display:block;border-radius:10px"></div>',
  '</div>',
  '<p style="text-align:center;font-size:.75rem;color:#808080;margin:1.5rem 0 0 0">made with QUORVEL</p>',
].join('\n');

/** One saved template. */
export interface BioTemplate {
  readonly id: string;
  readonly name: string;
  readonly html: string;
  readonly createdAt: number;
}

export const BIO_TEMPLATES_KEY = 'quorvel-bio-templates';

/** Told to the user when storage refused a new template (full or unavailable). */
export const TEMPLATE_NOT_SAVED_MESSAGE =
  'The template was not saved: the browser storage is full or unavailable.';

const UNTITLED_TEMPLATE = 'Untitled template';

function isUsableTemplate(entry: unknown): entry is BioTemplate {
  if (typeof entry !== 'object' || entry === null) return false;
  const t = entry as Record<string, unknown>;
  return typeof t.id === 'string' && typeof t.name === 'string' && typeof t.html === 'string';
}

/**
 * Every stored entry, as stored, in the order saved: shown or not. Nothing stored, or an empty
 * entry, gives an empty list; a stored value that is not a list, or not JSON, gives none (the
 * latter logged).
 */
function storedEntries(): readonly unknown[] | undefined {
  try {
    const text = localStorage.getItem(BIO_TEMPLATES_KEY);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : undefined;
  } catch (error) {
    console.error('Error loading bio templates:', error);
    return undefined;
  }
}

/**
 * The stored templates in the order saved. Entries that could not be shown or inserted (not an
 * object, or an `id`, `name` or `html` that is not text) are left out; anything unreadable gives
 * an empty list.
 */
export function loadBioTemplates(): readonly BioTemplate[] {
  return (storedEntries() ?? []).filter(isUsableTemplate);
}

/** Writes the entries as the stored list; false when storage refused it (the failure is logged). */
function storeEntries(entries: readonly unknown[]): boolean {
  try {
    localStorage.setItem(BIO_TEMPLATES_KEY, JSON.stringify(entries));
    return true;
  } catch (error) {
    console.error('Error saving bio templates:', error);
    return false;
  }
}

/** Stores the whole list; false when storage refused it (the failure is logged). */
export function saveBioTemplates(templates: readonly BioTemplate[]): boolean {
  return storeEntries(templates);
}

function templateId(now: number): string {
  const random = Math.floor(Math.random() * 36 ** 6).toString(36);
  return `tpl-${now}-${random}`;
}

/**
 * Saves the bio as a new template at the end of the stored list. Gives the stored record, or null
 * when storage refused the list, so the caller can tell the user that nothing was saved.
 */
export function addBioTemplate(name: string, html: string): BioTemplate | null {
  const template: BioTemplate = {
    id: templateId(Date.now()),
    name: trimWhiteSpace(name) || UNTITLED_TEMPLATE,
    html,
    createdAt: Date.now(),
  };
  return storeEntries([...(storedEntries() ?? []), template]) ? template : null;
}

/** Removes the template with this id from storage; false when storage refused the change. */
export function deleteBioTemplate(id: string): boolean {
  return storeEntries((storedEntries() ?? []).filter((entry) => !(isUsableTemplate(entry) && entry.id === id)));
}
