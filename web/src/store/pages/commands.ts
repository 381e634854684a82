// The command that opens the store dialog, at a place, a listing or a category.
import type { CommandArgs, CommandRecord } from '../../commands';
import { isStoreId } from '../fields';
import type { StoreOpening } from './deps';

/** Where a command's arguments ask the store to open; anything unreadable is left out. */
export function openingOf(args: CommandArgs | undefined): StoreOpening {
  const place = args?.place;
  const listingId = args?.listingId;
  const category = args?.category;
  return {
    ...(place === 'patterns' || place === 'graphics' ? { place } : {}),
    ...(isStoreId(listingId) ? { listingId } : {}),
    ...(isStoreId(category) ? { category } : {}),
  };
}

export function storeCommands(open: (opening: StoreOpening) => void): CommandRecord[] {
  return [
    {
      id: 'app.store',
      labelKey: 'cmd.store',
      group: 'app',
      keywords: ['store', 'shop', 'templates', 'patterns', 'graphics', 'packs', 'download'],
      run: (args) => open(openingOf(args)),
    },
  ];
}
