// The card's media assets (V3 only): icons, backgrounds, user icons, emotion images and other
// media, each named by a URI.

import { memo, useId, useState } from 'react';
import { createAsset, type AssetRecord, type CardLayout } from '../model/card';
import { isJsonObject, type JsonValue } from '../model/json';
import { FieldLabel } from '../settings/FieldLabel';
import { INPUT_CLASSES, PanelHeader, SectionBox, SMALL_BUTTON, TextField, TextInput, TWO_COLUMNS } from './ui';
import { asObject, asText, withMember } from './values';

export interface AssetTypeOption {
  readonly value: string;
  readonly label: string;
}

export const ASSET_TYPES: readonly AssetTypeOption[] = Object.freeze([
  { value: 'icon', label: 'Icon' },
  { value: 'background', label: 'Background' },
  { value: 'user_icon', label: 'User Icon' },
  { value: 'emotion', label: 'Emotion' },
]);

/** The option after the four types; it stores exactly the type text "custom". */
export const CUSTOM_ASSET_TYPE: AssetTypeOption = Object.freeze({ value: 'custom', label: 'Custom (x_ prefix)' });

const TYPE_OPTIONS = [...ASSET_TYPES, CUSTOM_ASSET_TYPE];

/** What an extension field stores for the typed text: all of it, in lower case. */
export function assetExtension(typed: string): string {
  return typed.toLowerCase();
}

export interface AssetsSectionProps {
  /** The card's `assets` as held: normally a list of Asset records. */
  readonly assets: readonly AssetRecord[] | JsonValue;
  readonly version: CardLayout;
  /** The whole new list after each edit. */
  readonly onChange: (assets: readonly AssetRecord[]) => void;
}

const countText = (n: number): string => `${n} ${n === 1 ? 'asset' : 'assets'}`;

function AssetsSectionView({ assets: held, version, onChange }: AssetsSectionProps): React.JSX.Element | null {
  const [expanded, setExpanded] = useState(false);
  const idPrefix = useId();
  if (version !== 'v3') return null;

  // A value that is no list shows as no assets and stays as held until the user adds one; an
  // element that is no object shows as a new asset and becomes one when edited.
  const assets: readonly AssetRecord[] = Array.isArray(held) ? (held as readonly AssetRecord[]) : [];
  const setMember = (index: number, member: keyof AssetRecord, value: string): void => {
    onChange(assets.map((asset, i) => (i === index ? withMember(isJsonObject(asset) ? asset : createAsset(), member, value) : asset)));
  };

  return (
    <SectionBox testId="assets-section">
      <PanelHeader
        testId="assets-header"
        expanded={expanded}
        onToggle={() => setExpanded((e) => !e)}
        title="Assets"
        tag="(V3)"
        count={countText(assets.length)}
        countTestId="assets-count"
      >
        <button
          type="button"
          data-testid="add-asset"
          className={SMALL_BUTTON}
          onClick={() => {
            setExpanded(true);
            onChange([...assets, createAsset()]);
          }}
        >
          + Add Asset
        </button>
      </PanelHeader>
      {expanded && (
        <div className="mt-4 space-y-3">
          {assets.length === 0 ? (
            <p className="text-center text-sm text-gray-500 italic">No assets. Add icons, backgrounds, emotions, or other media.</p>
          ) : (
            assets.map((item, index) => {
              const asset = asObject(item);
              const type = asText(asset.type);
              const typeId = `${idPrefix}type${index}`;
              const uriId = `${idPrefix}uri${index}`;
              return (
                <div key={index} data-testid="asset" className="space-y-3 rounded-lg border border-gray-700 bg-gray-900 p-3">
                  <div className="flex items-center justify-between">
                    <span className="text-sm font-medium text-gray-200">Asset {index + 1}</span>
                    <button
                      type="button"
                      className={SMALL_BUTTON}
                      onClick={() => onChange(assets.filter((_a, i) => i !== index))}
                    >
                      Delete
                    </button>
                  </div>
                  <div className={TWO_COLUMNS}>
                    <div>
                      <FieldLabel htmlFor={typeId}>Type</FieldLabel>
                      <select
                        id={typeId}
                        value={TYPE_OPTIONS.some((o) => o.value === type) ? type : 'icon'}
                        onChange={(e) => setMember(index, 'type', e.target.value)}
                        data-testid="asset-type"
                        className={INPUT_CLASSES}
                      >
                        {TYPE_OPTIONS.map((option) => (
                          <option key={option.value} value={option.value}>
                            {option.label}
                          </option>
                        ))}
                      </select>
                    </div>
                    <TextField
                      label="Name"
                      value={asText(asset.name)}
                      onChange={(name) => setMember(index, 'name', name)}
                      placeholder={'e.g., "main", "happy", "sad"'}
                      testId="asset-name"
                    />
                  </div>
                  <div>
                    <FieldLabel htmlFor={uriId}>URI</FieldLabel>
                    <TextInput
                      id={uriId}
                      value={asText(asset.uri)}
                      onChange={(uri) => setMember(index, 'uri', uri)}
                      placeholder="https://..., data:image/png;base64,..., or embedded://..."
                      className="font-mono text-sm"
                      testId="asset-uri"
                    />
                    <p className="mt-1 text-xs text-gray-500">HTTPS URL, base64 data URI, embedded://path, or ccdefault:</p>
                  </div>
                  <TextField
                    label="Extension"
                    value={asText(asset.ext)}
                    onChange={(ext) => setMember(index, 'ext', assetExtension(ext))}
                    placeholder="png"
                    className="max-w-32"
                    testId="asset-ext"
                  />
                </div>
              );
            })
          )}
        </div>
      )}
    </SectionBox>
  );
}

export const AssetsSection = memo(AssetsSectionView);
