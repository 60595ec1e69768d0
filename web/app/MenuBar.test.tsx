import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createEmptyCard, type CardLayout } from '../model/card';
import { DEFAULT_SETTINGS, type Settings } from '../settings/settings';
import { MenuBar, type MenuBarProps } from './MenuBar';
import { PageFooter } from './PageFooter';

function renderBar(settings: Partial<Settings>, version: CardLayout = 'v1', extra: Partial<MenuBarProps> = {}) {
  const all = { ...DEFAULT_SETTINGS, ...settings };
  const props: MenuBarProps = {
    settings: all,
    mode: all.janitorMode ? 'janitor' : 'standard',
    version,
    lastSavedAt: null,
    autosaveFailed: false,
    settingsOpen: false,
    onToggleSettings: vi.fn(),
    onApplySettings: vi.fn(),
    onSelectFormat: vi.fn(),
    onNewCard: vi.fn(),
    onImportFile: vi.fn(),
    onExportJson: vi.fn(),
    onExportPng: vi.fn(),
    card: createEmptyCard(),
    imageData: null,
    loadedCardId: null,
    onLoadSavedCard: vi.fn(),
    onLoadedCardIdChange: vi.fn(),
    onStatusChange: vi.fn(),
    ...extra,
  };
  render(<MenuBar {...props} />);
  return props;
}

const banner = () => screen.getByTestId('editing-layout').parentElement?.textContent;

describe('format lock and banner', () => {
  it.each([
    [{ janitorMode: true, allowOtherFormats: false }, 'v1', 'JanitorAI · V1 (locked)', 'JanitorAI mode · importing as V1— Bio (HTML) is saved as card Personality · Personality is saved as card Description', false],
    [{ janitorMode: false, allowOtherFormats: false }, 'v1', 'V1 (locked)', 'Editing as V1— Basic fields: name, description, personality, scenario, messages', false],
    [{ janitorMode: true, allowOtherFormats: true }, 'v3', null, 'JanitorAI mode · importing as V3— Bio (HTML) is saved as card Personality · Personality is saved as card Description', true],
    [{ janitorMode: false, allowOtherFormats: true }, 'v1x', null, 'Editing as V1 Exp— V1 fields + alternate greetings (experimental: extra keys are ignored by JanitorAI)', false],
    [{ janitorMode: false, allowOtherFormats: true }, 'v2', null, 'Editing as V2— Extended fields + system prompts, metadata, tags, lorebook', false],
    [{ janitorMode: false, allowOtherFormats: true }, 'v3', null, 'Editing as V3— Full features: assets, group greetings, timestamps, regex entries', false],
  ] as const)('%j editing %s', (settings, version, badge, bannerText, warning) => {
    renderBar(settings, version);
    if (badge === null) {
      expect(screen.queryByTestId('format-locked-badge')).toBeNull();
      expect(screen.getAllByRole('button', { name: 'V1 Exp' })).toHaveLength(2); // wide and narrow rows
    } else {
      expect(screen.getByTestId('format-locked-badge')).toHaveTextContent(badge);
      expect(screen.getByTestId('format-locked-badge')).toHaveAttribute('title', 'Unlock in Settings > Advanced');
      expect(screen.getByText('Can be changed in Settings → Advanced')).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: 'V1 Exp' })).toBeNull();
    }
    expect(banner()).toBe(bannerText);
    expect(screen.queryByText('JanitorAI import is only verified with V1 — export as V1 for JanitorAI cards.') !== null).toBe(warning);
  });

  it('offers the layouts in order with their descriptions and reports a click, the selected one too', () => {
    const props = renderBar({ allowOtherFormats: true }, 'v2');
    const wide = screen.getByTestId('format-selector-wide');
    const buttons = [...wide.querySelectorAll('button')];
    expect(buttons.map((b) => [b.textContent, b.title, b.getAttribute('aria-pressed')])).toEqual([
      ['V1', 'Basic fields only (default, JanitorAI-verified)', 'false'],
      ['V1 Exp', 'V1 + multiple first messages (experimental, still imports as V1)', 'false'],
      ['V2', 'Extended fields + lorebook', 'true'],
      ['V3', 'Full features + assets', 'false'],
    ]);
    fireEvent.click(buttons[2]);
    fireEvent.click(buttons[3]);
    expect(vi.mocked(props.onSelectFormat).mock.calls).toEqual([['v2'], ['v3']]);
  });
});

describe('button row and import picker', () => {
  it('has the actions in order and imports the picked file once, clearing the picker', () => {
    const props = renderBar({});
    const names = screen.getAllByRole('button').map((button) => button.textContent);
    expect(names).toEqual(['New Card', 'Import Card', 'Saved Cards0', 'Export JSON', 'Settings', 'Export PNG']);
    const picker = screen.getByTestId('import-file-input') as HTMLInputElement;
    expect(picker).toHaveAttribute('accept', '.json,image/*');
    expect(picker.multiple).toBe(false);
    const click = vi.spyOn(picker, 'click');
    fireEvent.click(screen.getByRole('button', { name: 'Import Card' }));
    expect(click).toHaveBeenCalled();
    const file = new File(['{}'], 'card.json');
    fireEvent.change(picker, { target: { files: [file] } });
    expect(props.onImportFile).toHaveBeenCalledWith(file);
    expect(picker.value).toBe('');
  });
});

describe('footer', () => {
  it('opens its three links in a new context without opener or referrer', () => {
    render(<PageFooter />);
    const links = screen.getAllByRole('link');
    expect(links.map((link) => [link.textContent, link.getAttribute('href'), link.getAttribute('target'), link.getAttribute('rel')])).toEqual([
      ['Kopimi', 'https://www.kopimi.com/kopimi/', '_blank', 'noopener noreferrer'],
      ['Desktop app', 'https://quorvel.app/download', '_blank', 'noopener noreferrer'],
      ['Site', 'https://quorvel.app/', '_blank', 'noopener noreferrer'],
    ]);
    expect(links[0].querySelector('img')).toHaveAttribute('src', './jolly-roger.svg');
  });
});
